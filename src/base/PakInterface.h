#pragma once
// The data file layer: every data file is opened through it. Entries of the added archives
// ("main.pak") shadow the files of the same relative name on disk; everything else is read from disk.
//
// Archive layout (every byte stored exclusive-or PakScrambleByte; integers little-endian):
//   u32 signature PakSignature, u32 version PakVersion,
//   directory records { u8 flags, u8 name length n, n name bytes (Windows-1251, "\" between folders),
//                       u32 size, u64 modification time as a Windows FILETIME },
//   closed by a flags byte with bit 7 set, then the entries' data back to back in directory order.
//
// Disk files are opened through the platform file layer (both separators, case-insensitive lookup,
// the program folder's write overlay), never by the name as given. Text modes act as Windows text
// mode: CR LF reads as LF and LF is written as CR LF; 0x1A is no end mark (it is U+041A's low byte).
//
// The layer is filled on the main thread at start-up and only read afterwards; each PakFile carries
// its own position, so different handles may be used on different threads without a lock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace Zest {

// Shared with every tool that writes archives.
inline constexpr std::uint32_t PakSignature = 0xBAC04AC0u;
inline constexpr std::uint32_t PakVersion = 0;
inline constexpr std::uint8_t PakScrambleByte = 0xF7;
inline constexpr std::uint8_t PakEndMarkerFlag = 0x80;

// Attribute bits of PakFindData (the Win32 values).
inline constexpr std::uint32_t PakAttributeReadOnly = 0x01;
inline constexpr std::uint32_t PakAttributeHidden = 0x02;
inline constexpr std::uint32_t PakAttributeDirectory = 0x10;
inline constexpr std::uint32_t PakAttributeNormal = 0x80;

// Seconds since 1970 (UTC) and Windows FILETIME (100 ns units since 1601) converted both ways.
std::uint64_t PakFileTimeFromUnix(std::int64_t seconds);
std::int64_t PakUnixFromFileTime(std::uint64_t fileTime);

// One added archive: its bytes, still scrambled, kept for the whole run.
struct PakArchive {
    std::string mPath;
    platform::fs::MappedFile mView;  // the whole archive, mapped read-only for the process's life
    const std::uint8_t* mData = nullptr;
    std::uint64_t mSize = 0;
};

// One directory record. mStart is the byte offset of the data within the archive.
struct PakEntry {
    PakArchive* mArchive = nullptr;
    std::string mName;  // as stored, with its case and separators
    std::uint64_t mFileTime = 0;
    std::uint64_t mStart = 0;
    std::uint32_t mSize = 0;
};

// An open file: an archive entry or a disk file. Owned by the caller until FClose.
struct PakFile;
// A running search. Owned by the caller until FindFinish.
struct PakFind;

// What a search reports of one match.
struct PakFindData {
    std::uint32_t mAttributes = 0;  // no bits for an archive entry
    std::string mFileName;          // without its folder, Windows-1251
    std::uint64_t mFileSize = 0;
    std::uint64_t mCreationTime = 0;  // FILETIME
    std::uint64_t mLastAccessTime = 0;
    std::uint64_t mLastWriteTime = 0;
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;

    // Wide names are not supported: always null.
    virtual PakFile* FOpenW(const char16_t* name, const char16_t* mode) = 0;
    virtual PakFile* FOpen(const char* name, const char* mode) = 0;
    virtual int FClose(PakFile* file) = 0;
    // origin: 0 start, 1 current, 2 end. Archive entries clamp to 0..size and return 0; disk files
    // return -1 on failure (a position before the start, a bad origin).
    virtual int FSeek(PakFile* file, std::int32_t offset, int origin) = 0;
    virtual std::int32_t FTell(PakFile* file) = 0;
    // Returns the number of whole elements read; a partly read element is consumed.
    virtual std::size_t FRead(void* buffer, std::size_t size, std::size_t count, PakFile* file) = 0;
    // Next byte 0-255 or -1 at the end. Archive entries skip every carriage return.
    virtual int FGetC(PakFile* file) = 0;
    // Next 16-bit unit (two bytes, low first), skipping 0x000D; 0xFFFF at the end.
    virtual int FGetWC(PakFile* file) = 0;
    // Archive entries step back one byte (not below 0); disk files push c back. Returns c.
    virtual int UnGetC(int c, PakFile* file) = 0;
    // Not provided: returns the buffer untouched.
    virtual char16_t* FGetWS(char16_t* buffer, int length, PakFile* file) = 0;
    // Reads up to length - 1 bytes, through the first line feed; null at the end.
    virtual char* FGetS(char* buffer, int length, PakFile* file) = 0;
    // Archive entries: non-zero once the position reached the size; disk files: once a read hit the end.
    virtual int FEof(PakFile* file) = 0;
    // Archive entries first (key order), then the disk; null when nothing matches.
    virtual PakFind* FindFirst(const char* pattern, PakFindData* data) = 0;
    virtual bool FindNext(PakFind* find, PakFindData* data) = 0;
    virtual bool FindFinish(PakFind* find) = 0;
    // Disk files opened with a writing mode only; archive entries write nothing. Returns whole elements.
    virtual std::size_t FWrite(const void* buffer, std::size_t size, std::size_t count, PakFile* file) = 0;
};

class PakInterface : public PakInterfaceBase {
public:
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Reads the archive's directory; false (and nothing added) when the file cannot be read, is no
    // archive, or its directory has no end marker. Records whose data would lie past the file's end
    // are dropped and logged. A later record (or archive) overrides an earlier one of the same name.
    bool AddPakFile(const std::string& path);

    PakFile* FOpenW(const char16_t* name, const char16_t* mode) override;
    PakFile* FOpen(const char* name, const char* mode) override;
    int FClose(PakFile* file) override;
    int FSeek(PakFile* file, std::int32_t offset, int origin) override;
    std::int32_t FTell(PakFile* file) override;
    std::size_t FRead(void* buffer, std::size_t size, std::size_t count, PakFile* file) override;
    int FGetC(PakFile* file) override;
    int FGetWC(PakFile* file) override;
    int UnGetC(int c, PakFile* file) override;
    char16_t* FGetWS(char16_t* buffer, int length, PakFile* file) override;
    char* FGetS(char* buffer, int length, PakFile* file) override;
    int FEof(PakFile* file) override;
    PakFind* FindFirst(const char* pattern, PakFindData* data) override;
    bool FindNext(PakFind* find, PakFindData* data) override;
    bool FindFinish(PakFind* find) override;
    std::size_t FWrite(const void* buffer, std::size_t size, std::size_t count, PakFile* file) override;

    // The lookup key of a name: separators become one "\", "\.." removes the folder before it,
    // a-z become A-Z; a name under the working folder loses that prefix. Never truncated.
    static std::string NormalizeName(const std::string& name);

    // The directory, for inspection.
    const std::map<std::string, PakEntry>& Entries() const { return mEntries; }

private:
    bool ArchiveStep(PakFind* find, PakFindData* data) const;

    std::vector<std::unique_ptr<PakArchive>> mArchives;
    std::map<std::string, PakEntry> mEntries;
};

// The process's one layer, created on first use and never destroyed.
PakInterface* GetSharedPakInterface();

// The access functions used by every reader of data files; they go to the process's layer.
// Modes are C-library modes ("r", "rb", "rt", "w", "wb", "a", "r+", ...). A null file gives the
// failure result (-1, 0 or 0xFFFF as fits) and does nothing.
PakFile* PakOpenFile(const char* name, const char* mode);
int PakCloseFile(PakFile* file);
// origin: 0 start, 1 current, 2 end.
int PakSeek(PakFile* file, std::int32_t offset, int origin);
std::int32_t PakTell(PakFile* file);
// Returns the number of whole elements read; every byte is returned (no carriage return dropped in
// archive entries; disk files in a text mode read CR LF as LF).
std::size_t PakRead(void* buffer, std::size_t size, std::size_t count, PakFile* file);
// Next byte 0-255, or -1 at the end. Archive entries skip every carriage return; disk files follow
// their mode (text: CR LF read as LF).
int PakGetChar(PakFile* file);
// Next 16-bit character (two bytes, low first; 0x000D skipped), or 0xFFFF at the end.
int PakGetWideChar(PakFile* file);
int PakUngetChar(int c, PakFile* file);
// Non-zero at the end.
int PakAtEnd(PakFile* file);
// Writes to a disk file opened with a writing mode; returns the number of whole elements written.
std::size_t PakWrite(const void* buffer, std::size_t size, std::size_t count, PakFile* file);

} // namespace Zest
