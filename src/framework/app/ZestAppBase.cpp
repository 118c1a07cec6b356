#include "framework/app/ZestAppBase.h"

#include "framework/app/CrashReporter.h"
#include "base/TextConversion.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resources/ResourceManager.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundInstance.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"

#include "base/Encoding.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Zest {

ZestAppBase* gZestAppBase = nullptr;
ZestAppBase* gImageApp = nullptr;

ZestAppBase::ZestAppBase()
{
    gImageApp = this;
    ImageLib::LoadJ2KCodec();

    const std::string programPath = platform::program_path();
    mProductVersion = GetProductVersion(programPath);
    mProgramFolder = platform::program_folder();

    const auto now = static_cast<std::uint32_t>(platform::now_ms());
    mLastPresentTime = now;
    mNextDrawTime = now;
    mConstructionTime = platform::now_ms();
    mRandSeed = now;
    for (int i = 0; i < 512; ++i)
        AddSaturationTable[i] = static_cast<std::uint8_t>(i < 256 ? i : 255);

    mStringTable["DIALOG_BUTTON_OK"] = u"OK";
    mStringTable["DIALOG_BUTTON_CANCEL"] = u"CANCEL";
    mStringTable["UPDATE_CHECK_TITLE"] = u"Update Check";
    mStringTable["UPDATE_CHECK_BODY"] = u"Checking if there are any updates available for this product ...";
    mStringTable["UP_TO_DATE_TITLE"] = u"Up to Date";
    mStringTable["UP_TO_DATE_BODY"] = u"There are no updates available for this product at this time.";
    mStringTable["NEW_VERSION_TITLE"] = u"New Version";
    mStringTable["NEW_VERSION_BODY"] =
        u"There is an update available for this product.  Would you like to visit the web site to download it?";

    // ---- widgets ----
    mWidgetManager = new WidgetManager(this);
    mResourceManager = new ResourceManager(this);
    mClipboard = &platform::system_clipboard();
    // ---- end of widgets ----

    gZestAppBase = this;
}

ZestAppBase::~ZestAppBase()
{
    UnregisterCrashReporter(this);
    Shutdown();
    // A loader still running would use the managers deleted below.
    WaitForLoadingThread();
    ConfirmHardwareAcceleration();

    // ---- widgets: the open dialogs, then what waits for deletion, then the manager ----
    // The wrapper's destructor removes and deletes the whole tree first: a dialog no longer on the
    // manager went with it, so only the dialogs still attached are this application's to delete.
    for (Dialog* dialog : mDialogList) {
        if (!mWidgetManager->HasWidget(dialog))
            continue;
        mWidgetManager->RemoveWidget(dialog);
        delete dialog;
    }
    mDialogList.clear();
    mDialogMap.clear();
    mUpdateAppDepth = 0;
    ProcessSafeDeletes();
    DestroyAppWindow(mInvisHWnd);
    delete mWidgetManager;
    mWidgetManager = nullptr;
    // ---- end of widgets ----
    // Its records hold shared images and sound ids: before both go.
    delete mResourceManager;
    mResourceManager = nullptr;

    {
        // Deleting an entry deletes its image, which unregisters itself under the same lock.
        CriticalSectionLock lock(GetDisplayLock());
        mSharedImageMap.clear();
    }
    // The display's presenter belongs to the main window: before the window goes.
    delete mDDInterface;
    mDDInterface = nullptr;
    // --- Music, then the sound effects: after the display ---
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    // --- End of music and sound effects ---
    DestroyAppWindow(mHWnd);

    platform::destroy_cursor(mHandCursor);
    platform::destroy_cursor(mDraggingCursor);
    mHandCursor = 0;
    mDraggingCursor = 0;
    if (gImageApp == this)
        gImageApp = nullptr;
    // Last, so that every record of the run is in (the writer logs a failure).
    if (mRecordingDemo)
        WriteDemoFile();
    if (mRecordingDemo || mPlayingDemo)
        platform::set_seed_source({});
    mInstanceLock.reset();
    if (mVideoStarted)
        platform::video_quit();
    if (gZestAppBase == this)
        gZestAppBase = nullptr;
}

void ZestAppBase::SetResourceManager(ResourceManager* manager)
{
    if (manager == mResourceManager)
        return;
    delete mResourceManager;
    mResourceManager = manager;
}

// --- Music and the sound facade --------------------------------------------------------------

MusicInterface* ZestAppBase::CreateMusicInterface(void* window)
{
    if (mNoSound)
        return new MusicInterface();
    if (mUseFMOD)
        return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

void ZestAppBase::PlaySample(int id)
{
    if (mSoundManager == nullptr)
        return;
    if (SoundInstance* instance = mSoundManager->AcquireSoundInstance(id))
        instance->Play(false, true);
}

void ZestAppBase::PlaySampleWithPan(int id, int pan)
{
    if (mSoundManager == nullptr)
        return;
    if (SoundInstance* instance = mSoundManager->AcquireSoundInstance(id)) {
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void ZestAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface != nullptr)
        mMusicInterface->SetMusicVolume(mMuteCount > 0 ? 0.0 : volume);
}

void ZestAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager != nullptr)
        mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void ZestAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void ZestAppBase::Unmute(bool automatic)
{
    if (mMuteCount > 0) {
        --mMuteCount;
        // Never below 0: the user's own mutes are the count less the automatic ones.
        if (automatic && mAutoMuteCount > 0)
            --mAutoMuteCount;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

bool ZestAppBase::IsMuted()
{
    return mMuteCount > 0;
}

double ZestAppBase::GetMasterVolume()
{
    return mSoundManager != nullptr ? mSoundManager->GetMasterVolume() : 0.0;
}

void ZestAppBase::SetMasterVolume(double volume)
{
    if (mSoundManager != nullptr)
        mSoundManager->SetMasterVolume(volume);
    mSfxVolume = volume;
}

// --- End of music and the sound facade -------------------------------------------------------

void ZestAppBase::EnsureDisplay()
{
    CriticalSectionLock lock(mEarlyLock);
    if (mDDInterface == nullptr)
        mDDInterface = new DDInterface(this);
}

LockSection& ZestAppBase::GetDisplayLock()
{
    return mDDInterface != nullptr ? mDDInterface->mDisplayLock : mEarlyLock;
}

bool ZestAppBase::Is3DAccelerated() const
{
    return mDDInterface != nullptr && mDDInterface->mUse3D;
}

void ZestAppBase::RegisterMemoryImage(MemoryImage* image)
{
    CriticalSectionLock lock(GetDisplayLock());
    mMemoryImageSet.insert(image);
}

void ZestAppBase::UnregisterMemoryImage(MemoryImage* image)
{
    CriticalSectionLock lock(GetDisplayLock());
    mMemoryImageSet.erase(image);
    if (mDDInterface != nullptr)
        mDDInterface->RemoveImageTexture(image);
}

void ZestAppBase::RemoveImageTexture(MemoryImage* image)
{
    if (mDDInterface != nullptr)
        mDDInterface->RemoveImageTexture(image);
}

// The image set is also changed by the loading worker, so even the walks that only the main thread
// makes hold the lock. The iterator moves on before each call, so an image may leave the set
// during its own operation.
void ZestAppBase::ReinitAllImages()
{
    CriticalSectionLock lock(GetDisplayLock());
    for (auto it = mMemoryImageSet.begin(); it != mMemoryImageSet.end();) {
        MemoryImage* image = *it++;
        image->Reinit();
    }
}

void ZestAppBase::DropAllNativeImageData()
{
    CriticalSectionLock lock(GetDisplayLock());
    for (auto it = mMemoryImageSet.begin(); it != mMemoryImageSet.end();) {
        MemoryImage* image = *it++;
        image->DropNativeData();
    }
}

void ZestAppBase::DropAllImageDeviceData()
{
    CriticalSectionLock lock(GetDisplayLock());
    for (auto it = mMemoryImageSet.begin(); it != mMemoryImageSet.end();) {
        MemoryImage* image = *it++;
        image->DropAllCopies();
    }
}

ZestAppBase::SharedImageKey ZestAppBase::MakeSharedImageKey(const std::string& path,
                                                            const std::string& variant)
{
    return {StringToUpper(path), StringToUpper(variant)};
}

SharedImageHandle ZestAppBase::AcquireSharedImage(const std::string& path,
                                                  const std::string& variant, bool* created)
{
    // Images are made on the display, which is made first when there is none yet: only the
    // display object, never a window (this may run on the loading thread).
    EnsureDisplay();
    const SharedImageKey key = MakeSharedImageKey(path, variant);
    {
        CriticalSectionLock lock(GetDisplayLock());
        const auto found = mSharedImageMap.find(key);
        if (found != mSharedImageMap.end()) {
            if (created != nullptr)
                *created = false;
            return SharedImageHandle(&found->second);
        }
    }

    // Decoded without the display lock, which every image's creation and surface wait for. The
    // entry appears only with its image, so no other thread takes a picture still loading for
    // one that failed; a thread that made the same entry meanwhile wins, and this copy goes.
    std::unique_ptr<DDImage> image(!path.empty() && path[0] == '!' ? new DDImage(mDDInterface)
                                                                   : LoadDDImage(path, false));
    CriticalSectionLock lock(GetDisplayLock());
    const auto [entry, inserted] = mSharedImageMap.try_emplace(key);
    if (created != nullptr)
        *created = inserted;
    if (inserted)
        entry->second.mImage = image.release();
    return SharedImageHandle(&entry->second);
}

DDImage* ZestAppBase::LoadDDImage(const std::string& path, bool analyse)
{
    std::unique_ptr<ImageLib::Image> picture(ImageLib::LoadImageFile(path, true));
    if (!picture)
        return nullptr;
    EnsureDisplay();
    auto image = std::make_unique<DDImage>(mDDInterface);
    image->mFilePath = path;
    image->SetBits(picture->GetBits(), picture->GetWidth(), picture->GetHeight(), analyse);
    return image.release();
}

DDImage* ZestAppBase::CopyImageToDDImage(Image* image, const Rect& rect)
{
    if (image == nullptr)
        return nullptr;
    EnsureDisplay();
    auto copy = std::make_unique<DDImage>(mDDInterface);
    copy->Create(rect.mWidth, rect.mHeight);

    // Pixels that can be had are copied as they are: drawing them would blend them onto the empty
    // image, and blending rounds every channel it weights.
    auto* memory = dynamic_cast<MemoryImage*>(image);
    const std::uint32_t* bits = memory != nullptr ? memory->GetBits() : nullptr;
    if (bits != nullptr) {
        if (copy->PixelCount() > 0) {
            std::vector<std::uint32_t> pixels(copy->PixelCount(), 0u);
            const Rect inside = rect.Intersection(Rect(0, 0, image->mWidth, image->mHeight));
            for (std::int32_t y = inside.mY; y < inside.mY + inside.mHeight; ++y) {
                const std::uint32_t* from =
                    bits + static_cast<std::size_t>(y) * image->mWidth + inside.mX;
                std::uint32_t* to = pixels.data() +
                                    static_cast<std::size_t>(y - rect.mY) * rect.mWidth +
                                    (inside.mX - rect.mX);
                std::copy(from, from + inside.mWidth, to);
            }
            copy->SetBits(pixels.data(), rect.mWidth, rect.mHeight);
        }
    } else {
        Graphics graphics(copy.get());
        graphics.DrawImage(image, -rect.mX, -rect.mY);
    }
    copy->CopyCelLayout(*image);
    return copy.release();
}

DDImage* ZestAppBase::CopyImageToDDImage(Image* image)
{
    if (image == nullptr)
        return nullptr;
    return CopyImageToDDImage(image, Rect(0, 0, image->mWidth, image->mHeight));
}

std::u16string ZestAppBase::GetString(const std::string& key,
                                      const std::u16string& defaultText) const
{
    const auto it = mStringTable.find(key);
    return it != mStringTable.end() ? it->second : defaultText;
}

void ZestAppBase::SetString(const std::string& key, const std::u16string& text)
{
    mStringTable[key] = text;
}

void ZestAppBase::PurgeSharedImages()
{
    CriticalSectionLock lock(GetDisplayLock());
    // Cleared first: a handle that lets go on another thread during the walk sets it again for the
    // next purge.
    if (!mCleanupSharedImages.exchange(false))
        return;
    for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();) {
        // A count that went back above 0 since the flag was set keeps its entry: handles are only
        // made from an entry under this lock or from a handle that already counts.
        if (it->second.mRefCount.load() == 0)
            it = mSharedImageMap.erase(it);
        else
            ++it;
    }
}

// ---- Widgets, dialogs, cursor, clipboard and the step depth -------------------------------

Dialog* ZestAppBase::NewDialog(int id, bool modal, const std::u16string& title,
                               const std::u16string& body, const std::u16string& footer,
                               int buttonMode)
{
    return new Dialog(nullptr, nullptr, id, modal, title, body, footer, buttonMode);
}

Dialog* ZestAppBase::DoDialog(int id, bool modal, const std::u16string& title,
                              const std::u16string& body, const std::u16string& footer,
                              int buttonMode)
{
    KillDialog(id);
    Dialog* dialog = NewDialog(id, modal, title, body, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

Dialog* ZestAppBase::GetDialog(int id)
{
    const auto it = mDialogMap.find(id);
    return it != mDialogMap.end() ? it->second : nullptr;
}

void ZestAppBase::AddDialog(Dialog* dialog)
{
    AddDialog(dialog->mId, dialog);
}

void ZestAppBase::AddDialog(int id, Dialog* dialog)
{
    // The same dialog added again is taken off and put back, not deleted while it is shown.
    if (GetDialog(id) == dialog)
        KillDialog(id, true, false);
    else
        KillDialog(id);
    if (dialog->mWidth == 0) {
        const int width = mWidth / 2;
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, dialog->PreferredHeight(width));
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetManager->PushModalWidget(dialog);
        ModalOpen();
    }
}

bool ZestAppBase::KillDialog(Dialog* dialog)
{
    return KillDialog(dialog->mId);
}

bool ZestAppBase::KillDialog(int id)
{
    return KillDialog(id, true, true);
}

bool ZestAppBase::KillDialog(int id, bool removeWidget, bool deleteWidget)
{
    const auto it = mDialogMap.find(id);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    if (dialog->mResult == -1)
        dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    if (removeWidget || deleteWidget)
        mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalClose();
        mWidgetManager->PopModalWidget(dialog);
    }
    if (deleteWidget)
        SafeDeleteWidget(dialog);
    return true;
}

int ZestAppBase::GetDialogCount()
{
    return int(mDialogMap.size());
}

void ZestAppBase::ModalOpen()
{
}

void ZestAppBase::ModalClose()
{
}

namespace {

// The application's button ids of a dialog's buttons: dialog id + 2000 for 1000, + 3000 for
// 1001; 0 for any other button.
int DialogButtonToAppButton(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        return dialogId + 2000;
    if (buttonId == Dialog::ID_NO)
        return dialogId + 3000;
    return 0;
}

} // namespace

void ZestAppBase::OnDialogButtonPressed(int dialogId, int buttonId)
{
    if (const int id = DialogButtonToAppButton(dialogId, buttonId); id != 0)
        OnButtonPressed(id);
}

void ZestAppBase::OnDialogButtonReleased(int dialogId, int buttonId)
{
    if (const int id = DialogButtonToAppButton(dialogId, buttonId); id != 0)
        OnButtonReleased(id);
}

void ZestAppBase::CopyToClipboard(const std::string& text)
{
    // A replay leaves the user's clipboard alone.
    if (mPlayingDemo)
        return;
    if (mClipboard != nullptr)
        mClipboard->set_text(velko::cp1251_to_utf8(text));
}

std::string ZestAppBase::GetClipboardText()
{
    std::string text;
    if (!mPlayingDemo && mClipboard != nullptr)
        text = velko::utf8_to_cp1251(mClipboard->get_text());
    // A replay reads what the recording read.
    DemoSyncString(text);
    return text;
}

// ---- end of widgets, dialogs, cursor, clipboard and the step depth ----

} // namespace Zest
