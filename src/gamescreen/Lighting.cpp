/*
 * Builds the darkening picture laid over the scene, with holes lit at light-emitting objects,
 * fixed light points and a torch that follows the mouse. refresh rebuilds m_darkening from the
 * source picture and places every light into it. apply_torch keeps m_darkening_with_torch equal to
 * the darkening plus the torch, recopying only the rectangles that changed while pixel versions
 * show that nothing else wrote either picture. On the hardware path lights are blitted additively
 * and the result is drawn in multiply mode. On the software path a light clears the alpha of
 * darkening pixels where it is bright enough, and the torch's part is drawn as its own patch. draw
 * picks the path each frame from the acceleration setting and refreshes when the path flips or a
 * light source moved.
 */
#include "gamescreen/Lighting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ostream>

#include "base/ConfigChanges.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "shell/Accessors.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

Logger s_log_error("Lighting", Logger::error_flag);

// The default 30 becomes a channel-sum limit of 90 in cut_limit.
fenwix::ConfigValueReadOnly<int> s_color_threshold("Lighting/@software_lighting_color_threshold", 30);

// Draw mode 2 multiplies the scene by the picture; 1 adds.
constexpr int kDrawModeAdditive = 1;
constexpr int kDrawModeMultiply = 2;

// Asked on every draw: read from the store only after it changed.
bool accelerated()
{
    // thread_local: each thread builds its own cached reader on its first call.
    thread_local SettingBetweenChanges<bool> setting(user_config, "screen/@acceleration_3d", false);
    return setting.get();
}

Zest::SharedImageHandle uncached_picture(const std::string& path)
{
    const fenwix::Skin* skin = fenwix::skin();
    // An empty path or no skin gives an empty handle. is_on and memory_image treat that as no
    // picture.
    return skin != nullptr && !path.empty() ? skin->animation(path, true) : Zest::SharedImageHandle();
}

Zest::MemoryImage* memory_image(const Zest::SharedImageHandle& handle)
{
    // Null when the handle holds no image or an image of another kind.
    return dynamic_cast<Zest::MemoryImage*>(handle.GetImage());
}

// A new image of the picture's pixels, flagged as having alpha.
std::shared_ptr<Zest::MemoryImage> copy_of(Zest::MemoryImage& picture)
{
    auto copy = std::make_shared<Zest::MemoryImage>();
    copy->Create(picture.GetWidth(), picture.GetHeight());
    // Four bytes a pixel with rows packed at the width: an 800x600 picture copies 1,920,000 bytes.
    std::memcpy(copy->GetBits(), picture.GetBits(),
                static_cast<std::size_t>(picture.GetWidth()) * static_cast<std::size_t>(picture.GetHeight()) * 4u);
    copy->SetImageMode(false, true);
    copy->BitsChanged();
    return copy;
}

// Pixels of one image into another of the same size.
void copy_pixels(Zest::MemoryImage& target, Zest::MemoryImage& source)
{
    // Sizes that differ copy nothing and raise no error.
    if (target.GetWidth() != source.GetWidth() || target.GetHeight() != source.GetHeight())
        return;
    std::memcpy(target.GetBits(), source.GetBits(),
                static_cast<std::size_t>(source.GetWidth()) * static_cast<std::size_t>(source.GetHeight()) * 4u);
    target.BitsChanged();
}

// The rectangle's rows of one image into another of the same size.
void copy_rect(Zest::MemoryImage& target, Zest::MemoryImage& source, const Zest::Rect& rect)
{
    if (target.GetWidth() != source.GetWidth() || target.GetHeight() != source.GetHeight() || rect.mWidth <= 0 ||
        rect.mHeight <= 0)
        return;
    // Equal sizes give both images the same pitch, so a row's offset serves both. The rectangle is
    // taken to lie inside them.
    const std::size_t pitch = static_cast<std::size_t>(source.GetWidth());
    std::uint32_t* to = target.GetBits();
    const std::uint32_t* from = source.GetBits();
    for (int row = rect.mY; row < rect.mY + rect.mHeight; ++row) {
        // For example, width 100 and rect (10,20,5,2) copy 5 pixels at offsets 2010 and 2110.
        const std::size_t at = static_cast<std::size_t>(row) * pitch + static_cast<std::size_t>(rect.mX);
        std::memcpy(to + at, from + at, static_cast<std::size_t>(rect.mWidth) * 4u);
    }
    target.BitsChanged();
}

// The part of the light's first cel placed at (x, y) that lies on a target of the size.
Zest::Rect light_rect(const Zest::Image& light, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height)
{
    // Computed in 64 bits so that x plus the cel width cannot overflow. A 64x64 cel at (-10,590)
    // on 800x600 gives Rect(0,590,54,10).
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + light.GetCelWidth(), width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + light.GetCelHeight(), height);
    if (left >= right || top >= bottom)
        return Zest::Rect(0, 0, 0, 0);
    return Zest::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top));
}

// (r + g + b) / 3 >= t, the remainder dropped, is r + g + b >= 3t: the sum a light pixel must reach.
// Sums reach 765 at most: a limit past that lights nothing, 0 everything.
std::uint32_t cut_limit(std::int32_t threshold)
{
    // Threshold 30 gives 90, so a pixel (40,30,20) with sum 90 is lit and (40,30,19) with sum 89
    // is not. Negative thresholds give 0.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{threshold} * 3, 0, 766));
}

// One row of the software cut: to[i] is under[i] with its alpha cleared where the light pixel's sum
// reaches the limit (under may be to).
void cut_row(const std::uint32_t* light, const std::uint32_t* under, std::uint32_t* to, std::int64_t columns,
             std::uint32_t limit)
{
    // Four pixels a step on the baseline's 128-bit vectors, the same formula for the rest.
    using Words = std::uint32_t __attribute__((vector_size(16)));
    const Words byte = {0xFFu, 0xFFu, 0xFFu, 0xFFu};
    const Words alpha = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    const Words below = {limit - 1, limit - 1, limit - 1, limit - 1};
    std::int64_t i = 0;
    for (; i + 4 <= columns; i += 4) {
        Words lit_pixels;
        Words pixels;
        std::memcpy(&lit_pixels, light + i, sizeof lit_pixels);
        std::memcpy(&pixels, under + i, sizeof pixels);
        // Red, green and blue only. The alpha byte at the top plays no part in the sum.
        const Words sum = ((lit_pixels >> 16) & byte) + ((lit_pixels >> 8) & byte) + (lit_pixels & byte);
        // All ones where sum >= limit (an unsigned limit of 0 lights every pixel).
        const Words lit = limit == 0 ? ~Words{} : reinterpret_cast<Words>(sum > below);
        // Only the alpha byte of lit pixels is cleared. The colour bytes stay.
        pixels &= ~(lit & alpha);
        std::memcpy(to + i, &pixels, sizeof pixels);
    }
    // Columns past the last full group of four: 10 columns take two vector steps and two single
    // pixels.
    for (; i < columns; ++i) {
        const std::uint32_t pixel = light[i];
        const std::uint32_t sum = ((pixel >> 16) & 0xFFu) + ((pixel >> 8) & 0xFFu) + (pixel & 0xFFu);
        to[i] = under[i] & (sum >= limit ? 0x00FFFFFFu : 0xFFFFFFFFu);
    }
}

// The parts of a rectangle outside another: up to four, the rest empty.
std::array<Zest::Rect, 4> outside(const Zest::Rect& rect, const Zest::Rect& hole)
{
    // Empty parts have zero size and copy_rect skips them.
    std::array<Zest::Rect, 4> parts{};
    if (rect.mWidth <= 0 || rect.mHeight <= 0)
        return parts;
    const Zest::Rect inside = rect.Intersection(hole);
    if (inside.mWidth <= 0 || inside.mHeight <= 0) {
        parts[0] = rect;
        return parts;
    }
    // Top strip, left, right, then bottom. Rect (0,0,10,10) around hole (2,3,4,4) gives
    // (0,0,10,3), (0,3,2,4), (6,3,4,4) and (0,7,10,3).
    parts[0] = Zest::Rect(rect.mX, rect.mY, rect.mWidth, inside.mY - rect.mY);
    parts[1] = Zest::Rect(rect.mX, inside.mY, inside.mX - rect.mX, inside.mHeight);
    parts[2] = Zest::Rect(inside.mX + inside.mWidth, inside.mY, rect.mX + rect.mWidth - inside.mX - inside.mWidth,
                          inside.mHeight);
    parts[3] = Zest::Rect(rect.mX, inside.mY + inside.mHeight, rect.mWidth,
                          rect.mY + rect.mHeight - inside.mY - inside.mHeight);
    return parts;
}

std::int32_t truncated(float value)
{
    // Toward zero: -3.7 gives -3, not -4.
    return static_cast<std::int32_t>(std::trunc(value));
}

} // namespace

void place_light(Zest::MemoryImage& target, Zest::Image* light, std::int32_t x, std::int32_t y, bool additive,
                 std::int32_t threshold)
{
    if (light == nullptr)
        return;
    const std::int32_t cel_width = light->GetCelWidth();
    const std::int32_t cel_height = light->GetCelHeight();
    // The part of the first cel that lies on the target, in 64 bits: positions come from the mouse
    // and from the level's objects.
    const std::int64_t left = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t right = std::min<std::int64_t>(cel_width, std::int64_t{target.GetWidth()} - x);
    const std::int64_t bottom = std::min<std::int64_t>(cel_height, std::int64_t{target.GetHeight()} - y);
    if (left >= right || top >= bottom)
        return;
    const auto dest_x = static_cast<std::int32_t>(x + left);
    const auto dest_y = static_cast<std::int32_t>(y + top);
    if (additive) {
        // The hardware path adds the light's clipped part at full white.
        target.BlitImage(light, dest_x, dest_y,
                         Zest::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                    static_cast<int>(bottom - top)),
                         Zest::Color(255, 255, 255, 255), kDrawModeAdditive);
        return;
    }
    ProfileScope scope("apply_torch_to_alpha");
    auto* source = dynamic_cast<Zest::MemoryImage*>(light);
    // The software cut reads raw pixels, so a light that is not a memory image is not placed at
    // all.
    if (source == nullptr)
        return;
    const std::uint32_t* light_bits = source->GetBits();
    std::uint32_t* bits = target.GetBits();
    if (light_bits == nullptr || bits == nullptr)
        return;
    // The light's full image width is its pitch. Its first cel starts at column 0.
    const std::int64_t light_pitch = source->GetWidth();
    const std::int64_t pitch = target.GetWidth();
    const std::uint32_t limit = cut_limit(threshold);
    for (std::int64_t row = top; row < bottom; ++row) {
        std::uint32_t* to = bits + (y + row) * pitch + dest_x;
        // Cut in place: the darkening row is both what lies under the light and the target.
        cut_row(light_bits + row * light_pitch + left, to, to, right - left, limit);
    }
    target.BitsChanged();
}

// The path is fixed here from the setting, and draw switches it when the setting changes. The
// software picture is loaded once, whatever the darkening.
Lighting::Lighting(GameDesktop& desktop)
    : m_desktop(desktop), m_software_path(!accelerated()),
      m_software_original(uncached_picture("data//Gui//Images//darkening_software"))
{
}

Lighting::~Lighting() = default;

void Lighting::set_darkening(const std::string& path)
{
    m_darkening_path = path;
    // A path that gives no memory image leaves lighting off, because is_on looks only at this
    // handle.
    m_hardware_original = uncached_picture(path);
    Zest::MemoryImage* hardware = memory_image(m_hardware_original);
    if (hardware == nullptr) {
        m_hardware_original = {};
        return;
    }
    const Zest::Image* software = m_software_original.GetImage();
    m_sizes_match = false;
    if (software == nullptr) {
        expect_failed("m_lighting_original[software]");
    } else {
        if (software->GetWidth() != hardware->GetWidth())
            expect_failed("m_lighting_original[software]->GetWidth() == m_lighting_original[hardware]->GetWidth()");
        if (software->GetHeight() != hardware->GetHeight())
            expect_failed(
                "m_lighting_original[software]->GetHeight() == m_lighting_original[hardware]->GetHeight()");
        // The software picture is used only while this holds (see source_picture), since the
        // working copies take the hardware size.
        m_sizes_match =
            software->GetWidth() == hardware->GetWidth() && software->GetHeight() == hardware->GetHeight();
    }
    // Two working copies of the hardware picture's size. refresh and apply_torch overwrite their
    // pixels.
    m_darkening = copy_of(*hardware);
    m_darkening_with_torch = copy_of(*hardware);
    // Clearing the torch record makes the next apply_torch copy the darkening whole.
    m_torch_rect = Zest::Rect(0, 0, 0, 0);
    m_torch_made.reset();
}

bool Lighting::is_on() const
{
    // On only after set_darkening loaded a memory picture.
    return m_hardware_original.GetImage() != nullptr;
}

Zest::MemoryImage* Lighting::source_picture() const
{
    if (!m_software_path)
        return memory_image(m_hardware_original);
    // Copying a picture of another size would read and write past one of them.
    return m_sizes_match ? memory_image(m_software_original) : nullptr;
}

void Lighting::on_init_game_objs()
{
    ProfileScope scope("Lighting::on_init_game_objs()");
    if (!is_on())
        return;
    // Rebuilt from every material object whose presentation has a light source. Positions start at
    // 0 and are filled by refresh.
    m_light_sources.clear();
    const logic::Game& game = m_desktop.game();
    const logic::ObjsDataManager& data = game.objs_data_manager();
    for (const auto& obj : game.objs()) {
        auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
        if (!material)
            continue;
        const std::string presentation = material->presentation_name();
        if (!data.presentation_exists(presentation) || !data.presentation(presentation)->light_source)
            continue;
        m_light_sources.push_back({material, 0, 0});
    }
    refresh();
}

void Lighting::add_light_source(const std::shared_ptr<logic::MaterialObj>& obj)
{
    if (is_on() && obj) {
        // Known objects are found by locking each weak reference, so an object is listed once
        // however often it is added.
        const bool known = std::any_of(m_light_sources.begin(), m_light_sources.end(),
                                       [&obj](const LightSource& record) { return record.obj.lock() == obj; });
        if (!known)
            m_light_sources.push_back({obj, 0, 0});
    }
    // Refreshes even when off or for a null object, so the screen is still marked for drawing.
    refresh();
}

void Lighting::add_light_point(Point point)
{
    // Duplicates are kept. remove_light_point drops one equal point per call, so a point added
    // twice must be removed twice.
    m_light_points.push_back(point);
    refresh();
}

void Lighting::remove_light_point(Point point)
{
    const auto found = std::find(m_light_points.begin(), m_light_points.end(), point);
    if (found != m_light_points.end())
        m_light_points.erase(found);
    refresh();
}

Zest::SharedImageHandle Lighting::light_image(const std::string& file_name)
{
    // Cached by file name, so refresh, draw and the torch share one load per picture.
    return m_light_images.image(file_name, true);
}

bool Lighting::light_of(const LightSource& record, Zest::SharedImageHandle& image, Point& top_left)
{
    const std::shared_ptr<logic::MaterialObj> obj = record.obj.lock();
    // False means the record places no light: the object is gone, its light is off, or its
    // presentation has no light source.
    if (!obj || !obj->light_on())
        return false;
    const logic::ObjsDataManager& data = m_desktop.game().objs_data_manager();
    const std::string name = obj->presentation_name();
    if (!data.presentation_exists(name))
        return false;
    const logic::PresentationDataPtr presentation = data.presentation(name);
    if (!presentation->light_source)
        return false;

    const std::string& own = obj->position().presentation_name();
    const std::string file =
        own.empty() ? data_path("gui//" + presentation->light_source->lighting_image) : data_path("gui//lightings//" + own);
    image = light_image(file);
    // A position with its own presentation has a light image as large as the screen.
    if (!own.empty()) {
        top_left = {0, 0};
        return true;
    }
    const Zest::Image* picture = image.GetImage();
    if (picture == nullptr) {
        s_log_error << "Could not load light_source for presentation name: " << name << " image_fname = " << file
                    << std::endl;
        top_left = {0, 0};
        // True with the origin, so draw's movement check still sees a position. refresh skips
        // placing because the image is empty.
        return true;
    }
    // The fire point on the scene, moved from the fire presentation's junction to its light centre.
    math::Vector2 centre{};
    if (const std::shared_ptr<logic::Shape>& shape = obj->shape())
        centre = shape->map_point(presentation->light_source->fire_point);
    const std::string& fire_name = presentation->light_source->fire_presentation;
    if (data.presentation_exists(fire_name)) {
        const logic::PresentationDataPtr fire = data.presentation(fire_name);
        const float scale = obj->position().draw_params(0).scale;
        // The offset is scaled with the drawing. Lighting centre (30,20), junction (10,10) and
        // scale 2 move the centre by (40,20).
        centre.x += (fire->lighting_center.x - fire->junction_point.x) * scale;
        centre.y += (fire->lighting_center.y - fire->junction_point.y) * scale;
    }
    // The cel is centred on the point: centre x 300.7 with a 128-wide cel gives 300 - 64 = 236.
    top_left = {truncated(centre.x) - picture->GetCelWidth() / 2, truncated(centre.y) - picture->GetCelHeight() / 2};
    return true;
}

void Lighting::place(Zest::MemoryImage& target, Zest::Image* light, Point top_left) const
{
    // Additive blits on the hardware path, alpha cut on the software path. The threshold is read
    // at each placement.
    place_light(target, light, top_left.x, top_left.y, !m_software_path, s_color_threshold.value());
}

void Lighting::refresh()
{
    // Drawn again even while the game stands paused (a lesson's light point comes or goes).
    m_desktop.mark_dirty();
    if (!is_on() || !m_darkening)
        return;
    Zest::MemoryImage* source = source_picture();
    if (source == nullptr)
        return;
    // Each rebuild starts from the clean source, so lights that moved or went out leave no trace.
    copy_pixels(*m_darkening, *source);
    // The darkening changed, so the next torch pass must copy it whole.
    m_torch_base_stale = true;
    for (LightSource& record : m_light_sources) {
        Zest::SharedImageHandle image;
        Point top_left{};
        if (!light_of(record, image, top_left))
            continue;
        // Remembered so draw can tell that a source has moved since this rebuild.
        record.x = top_left.x;
        record.y = top_left.y;
        if (image.GetImage() != nullptr)
            place(*m_darkening, image.GetImage(), top_left);
    }
    if (m_light_points.empty())
        return;
    // Fixed points share the generic light picture, centred on each point.
    const Zest::SharedImageHandle generic = light_image(data_path(kLightSourceImage));
    Zest::Image* light = generic.GetImage();
    if (light == nullptr)
        return;
    for (const Point& point : m_light_points)
        place(*m_darkening, light, {point.x - light->GetCelWidth() / 2, point.y - light->GetCelHeight() / 2});
}

void Lighting::apply_torch()
{
    const Zest::SharedImageHandle generic = light_image(data_path(kLightSourceImage));
    Zest::Image* light = generic.GetImage();
    const math::Point2<std::int32_t> mouse = m_desktop.mouse_position();
    TorchInputs inputs;
    if (light != nullptr) {
        inputs.light = light;
        inputs.top_left = {mouse.x - light->GetCelWidth() / 2, mouse.y - light->GetCelHeight() / 2};
        inputs.software = m_software_path;
        inputs.darkening = m_darkening.get();
        // Reached from draw only while the source picture exists, so set_darkening has already
        // made both working pictures.
        inputs.darkening_version = m_darkening->mBitsVersion;
        inputs.with_torch = m_darkening_with_torch.get();
        inputs.with_torch_version = m_darkening_with_torch->mBitsVersion;
        // The torch where it was, over the same darkening: nothing to do.
        if (!m_torch_base_stale && m_torch_made == inputs)
            return;
    }
    // darkening_with_torch equals the darkening but under the last torch, unless either picture was
    // written since it was last made (or the darkening rebuilt): then it is copied whole.
    const bool whole = m_torch_base_stale || !m_torch_made || m_torch_made->darkening != m_darkening.get() ||
                       m_torch_made->darkening_version != m_darkening->mBitsVersion ||
                       m_torch_made->with_torch != m_darkening_with_torch.get() ||
                       m_torch_made->with_torch_version != m_darkening_with_torch->mBitsVersion;
    // Cleared first and set again only at the end, once the pictures match the new inputs.
    m_torch_made.reset();
    m_torch_base_stale = false;
    // The previous torch rectangle is remembered so its pixels can be put back from the darkening.
    const Zest::Rect last = m_torch_rect;
    m_torch_rect = light != nullptr ? light_rect(*light, inputs.top_left.x, inputs.top_left.y,
                                                 m_darkening_with_torch->GetWidth(),
                                                 m_darkening_with_torch->GetHeight())
                                    : Zest::Rect(0, 0, 0, 0);
    // Null for lights that are not memory images. Those fall back to place.
    auto* memory_light = dynamic_cast<Zest::MemoryImage*>(light);
    // The software path lights a copy of the darkening's pixels row by row, straight into
    // darkening_with_torch and the patch: the last torch's place is put back only where the new one
    // does not cover it.
    const bool cut_here = m_software_path && m_torch_rect.mWidth > 0 && memory_light != nullptr &&
                          memory_light->GetBits() != nullptr && m_darkening->GetBits() != nullptr &&
                          m_darkening_with_torch->GetBits() != nullptr &&
                          m_darkening->GetWidth() == m_darkening_with_torch->GetWidth() &&
                          m_darkening->GetHeight() == m_darkening_with_torch->GetHeight();
    // Either a whole copy, or on the software cut only the parts of the last rectangle the new one
    // leaves uncovered (the cut rewrites all of the new rectangle), or else the whole last
    // rectangle before place draws over it.
    if (whole)
        copy_pixels(*m_darkening_with_torch, *m_darkening);
    else if (cut_here)
        for (const Zest::Rect& part : outside(last, m_torch_rect))
            copy_rect(*m_darkening_with_torch, *m_darkening, part);
    else
        copy_rect(*m_darkening_with_torch, *m_darkening, last);
    if (light == nullptr) {
        // No torch to light, but darkening_with_torch stands equal to the darkening.
        inputs.darkening = m_darkening.get();
        inputs.darkening_version = m_darkening->mBitsVersion;
        inputs.with_torch = m_darkening_with_torch.get();
        inputs.with_torch_version = m_darkening_with_torch->mBitsVersion;
        // The record matches plain darkening, so later frames without a torch picture skip the
        // copy.
        m_torch_made = inputs;
        return;
    }
    if (!cut_here)
        place(*m_darkening_with_torch, light, inputs.top_left);
    // The patch is rebuilt whenever the lit rectangle changes size, as it does when the torch
    // nears an edge.
    if (m_software_path && m_torch_rect.mWidth > 0) {
        if (!m_torch_patch || m_torch_patch->GetWidth() != m_torch_rect.mWidth ||
            m_torch_patch->GetHeight() != m_torch_rect.mHeight) {
            m_torch_patch = std::make_shared<Zest::MemoryImage>();
            m_torch_patch->Create(m_torch_rect.mWidth, m_torch_rect.mHeight);
            m_torch_patch->SetImageMode(false, true);
            // New pixels at every move of the mouse: a run map would serve one draw.
            m_torch_patch->SetWithoutRunMap(true);
        }
        const std::size_t pitch = static_cast<std::size_t>(m_darkening_with_torch->GetWidth());
        const std::size_t columns = static_cast<std::size_t>(m_torch_rect.mWidth);
        std::uint32_t* with_torch = m_darkening_with_torch->GetBits();
        std::uint32_t* patch = m_torch_patch->GetBits();
        if (cut_here) {
            ProfileScope scope("apply_torch_to_alpha");
            const std::uint32_t* darkening = m_darkening->GetBits();
            const std::uint32_t* light_bits = memory_light->GetBits();
            const std::size_t light_pitch = static_cast<std::size_t>(memory_light->GetWidth());
            const std::uint32_t limit = cut_limit(s_color_threshold.value());
            // The light's first cel starts at top_left: the rectangle's pixels lie inside it.
            const std::size_t light_x = static_cast<std::size_t>(m_torch_rect.mX - inputs.top_left.x);
            const std::size_t light_y = static_cast<std::size_t>(m_torch_rect.mY - inputs.top_left.y);
            for (int row = 0; row < m_torch_rect.mHeight; ++row) {
                const std::size_t at = static_cast<std::size_t>(m_torch_rect.mY + row) * pitch +
                                       static_cast<std::size_t>(m_torch_rect.mX);
                std::uint32_t* patch_row = patch + static_cast<std::size_t>(row) * columns;
                // The cut reads the untouched darkening and writes the patch, which is then copied
                // into the torch picture. The old torch therefore never shows through.
                cut_row(light_bits + (light_y + static_cast<std::size_t>(row)) * light_pitch + light_x,
                        darkening + at, patch_row, static_cast<std::int64_t>(columns), limit);
                std::memcpy(with_torch + at, patch_row, columns * 4u);
            }
            m_darkening_with_torch->BitsChanged();
        } else {
            // On the fallback the patch is read back from the torch picture after place drew into
            // it.
            for (int row = 0; row < m_torch_rect.mHeight; ++row) {
                std::memcpy(patch + static_cast<std::size_t>(row) * columns,
                            with_torch + static_cast<std::size_t>(m_torch_rect.mY + row) * pitch +
                                static_cast<std::size_t>(m_torch_rect.mX),
                            columns * 4u);
            }
        }
        m_torch_patch->BitsChanged();
    }
    // Versions taken after all writes, so the next pass's comparison expects exactly these.
    inputs.darkening_version = m_darkening->mBitsVersion;
    inputs.with_torch_version = m_darkening_with_torch->mBitsVersion;
    m_torch_made = inputs;
}

void Lighting::draw(Zest::Graphics& g)
{
    // Null unless this call draws, including every early return below.
    m_last_drawn = nullptr;
    if (!is_on())
        return;
    ProfileScope scope("Lighting::draw");
    const bool software = !accelerated();
    // The paths use different source pictures and placing, so the darkening is rebuilt.
    if (software != m_software_path) {
        m_software_path = software;
        refresh();
    }
    for (const LightSource& record : m_light_sources) {
        Zest::SharedImageHandle image;
        Point top_left{};
        if (light_of(record, image, top_left) && (top_left.x != record.x || top_left.y != record.y)) {
            // One refresh rebuilds every light, so the scan stops at the first moved source.
            refresh();
            break;
        }
    }
    // Pictures of two sizes: the software path has nothing it may darken with.
    if (source_picture() == nullptr)
        return;

    Zest::MemoryImage* picture = m_darkening.get();
    const logic::Game& game = m_desktop.game();
    // The torch is lit only while the game runs and the torch key is held. Otherwise plain
    // darkening is drawn.
    if (!game.is_paused() && game.keys_holder().has_key("torch")) {
        ProfileScope torch_scope("apply torch");
        apply_torch();
        picture = m_darkening_with_torch.get();
    }

    ProfileScope draw_scope("draw lighting");
    m_last_drawn = picture;
    if (m_software_path) {
        // Without the torch, or with its light fully off screen, the picture is drawn whole.
        if (picture == m_darkening.get() || m_torch_rect.mWidth <= 0) {
            g.DrawImage(picture, 0, 0);
            return;
        }
        // The same pixels as the whole picture: the unchanged darkening around the torch's light (its
        // blit keeps what it learnt of the picture between frames), the lit part as a patch of its own.
        const Zest::Rect& lit = m_torch_rect;
        const int width = m_darkening->GetWidth();
        const int height = m_darkening->GetHeight();
        // Four strips around the lit rectangle. On 800x600 with lit (100,50,64,64) they are
        // (0,0,800,50), (0,50,100,64), (164,50,636,64) and (0,114,800,486).
        const Zest::Rect around[] = {
            Zest::Rect(0, 0, width, lit.mY),
            Zest::Rect(0, lit.mY, lit.mX, lit.mHeight),
            Zest::Rect(lit.mX + lit.mWidth, lit.mY, width - lit.mX - lit.mWidth, lit.mHeight),
            Zest::Rect(0, lit.mY + lit.mHeight, width, height - lit.mY - lit.mHeight),
        };
        for (const Zest::Rect& part : around) {
            if (part.mWidth > 0 && part.mHeight > 0)
                g.DrawImage(m_darkening.get(), part.mX, part.mY, part);
        }
        g.DrawImage(m_torch_patch.get(), lit.mX, lit.mY);
        return;
    }
    const int mode = g.GetDrawMode();
    // Multiply mode darkens the scene by the picture. The previous mode is put back after the
    // draw.
    g.SetDrawMode(kDrawModeMultiply);
    g.DrawImage(picture, 0, 0);
    g.SetDrawMode(mode);
}

} // namespace velko::game::gui
