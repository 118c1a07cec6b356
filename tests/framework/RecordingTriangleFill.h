/*
 * Replaces every slot of gTriangleFills with Record<Slot> and puts the saved functions back in the
 * destructor. Each slot gets its own template instance, so its number is fixed at compile time.
 * All recordings go into one function-local static log, which is cleared when a recorder is made
 * and again when it goes. Record reads three vertices and dereferences both the texture and the
 * colour pointer, so a fill must be handed non-null pointers.
 */
#pragma once
// A test double for the rasterizer's fill table: every slot gets a fill that records its slot and
// what it was handed. The table is restored when the recorder goes.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/raster/Raster.h"

namespace Zest::testing {

struct RecordedFill {
    int mSlot = -1;
    RasterVertex mVertices[3];
    void* mBits = nullptr;
    std::int32_t mPitch = 0;
    RasterTexture mTexture;
    RasterColor mColor;
};

class RecordingTriangleFills {
public:
    RecordingTriangleFills()
    {
        for (int i = 0; i < kTriangleFillSlots; ++i)
            mSaved[std::size_t(i)] = gTriangleFills[i];
        // The fold expression over 0 to kTriangleFillSlots - 1 assigns each slot its own instance.
        Install(std::make_integer_sequence<int, kTriangleFillSlots>());
        Log().clear();
    }
    ~RecordingTriangleFills()
    {
        for (int i = 0; i < kTriangleFillSlots; ++i)
            gTriangleFills[i] = mSaved[std::size_t(i)];
        Log().clear();
    }
    RecordingTriangleFills(const RecordingTriangleFills&) = delete;
    RecordingTriangleFills& operator=(const RecordingTriangleFills&) = delete;

    const std::vector<RecordedFill>& Calls() const { return Log(); }
    void Clear() { Log().clear(); }

private:
    static std::vector<RecordedFill>& Log()
    {
        // A plain function pointer has no object to write to, so the log must be static. It
        // outlives any recorder, which is why both the constructor and the destructor clear it.
        static std::vector<RecordedFill> log;
        return log;
    }

    template <int Slot>
    static void Record(const RasterVertex* vertices, void* bits, std::int32_t pitch,
                       const RasterTexture* texture, const RasterColor* color)
    {
        RecordedFill call;
        call.mSlot = Slot;
        for (int i = 0; i < 3; ++i)
            call.mVertices[i] = vertices[i];
        call.mBits = bits;
        call.mPitch = pitch;
        // The texture and colour are copied by value, so what the rasterizer later changes in them
        // is not seen.
        call.mTexture = *texture;
        call.mColor = *color;
        Log().push_back(call);
    }

    template <int... Slots>
    static void Install(std::integer_sequence<int, Slots...>)
    {
        ((gTriangleFills[Slots] = &Record<Slots>), ...);
    }

    // Holds the table as it was before Install, for the destructor to restore.
    std::array<TriangleFill, kTriangleFillSlots> mSaved{};
};

} // namespace Zest::testing
