#pragma once
// The frames of a game's widgets as its loop draws them, for the tests of screens that draw nothing
// while nothing on them changes: one update runs the widgets' update, the caller's step of the
// screens, then draws what is marked dirty. Each frame is drawn into a fresh screen-sized picture,
// kept as the last frame when anything was drawn, so that the picture left standing compares with a
// full draw of every widget made later.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "framework/display/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"

namespace test_support {

class StillFrames {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // step: the screens' step of one update (and the clock's advance, where the test keeps one).
    StillFrames(Zest::WidgetManager& manager, std::function<void()> step)
        : m_manager(manager), m_step(std::move(step))
    {
    }

    // The pointer moves to (x, y) over a screen at rest: drawn at that update, then still again, the
    // picture left the one a full draw makes.
    void ExpectDrawnOnAPointerMoveThenStill(int x, int y)
    {
        m_manager.OnMouseMove(x, y);
        EXPECT_TRUE(Update());
        Draws(12);
        EXPECT_EQ(Draws(30), 0);
        EXPECT_EQ(StaleFromFullDraw(), 0);
    }

    // One update as the loop runs it; whether anything was drawn.
    bool Update()
    {
        m_manager.RunUpdate();
        m_step();
        std::unique_ptr<Zest::MemoryImage> image = Blank();
        m_manager.mImage = image.get();
        const bool drew = m_manager.DrawDirtyWidgets();
        m_manager.mImage = nullptr;
        if (drew)
            m_last = std::move(image);
        return drew;
    }

    // How many of the updates drew something.
    int Draws(int updates)
    {
        int draws = 0;
        for (int i = 0; i < updates; ++i)
            draws += Update() ? 1 : 0;
        return draws;
    }

    // Updates until `quiet` of them in a row drew nothing (what moves as a screen comes on comes to
    // rest); false when that did not come within `limit` updates.
    bool Settle(int quiet = 30, int limit = 3000)
    {
        int still = 0;
        for (int i = 0; i < limit && still < quiet; ++i)
            still = Update() ? 0 : still + 1;
        return still == quiet;
    }

    // Every shown widget drawn afresh into a new picture.
    std::unique_ptr<Zest::MemoryImage> DrawAll()
    {
        std::unique_ptr<Zest::MemoryImage> image = Blank();
        m_manager.mImage = image.get();
        m_manager.MarkAllDirty();
        m_manager.DrawDirtyWidgets();
        m_manager.mImage = nullptr;
        return image;
    }

    // The pixels in which the last frame drawn differs from a full draw now: 0 when the picture left
    // standing is the one the screens show. -1 before any frame was drawn.
    int StaleFromFullDraw()
    {
        if (!m_last)
            return -1;
        return PixelsApart(*m_last, *DrawAll());
    }

    // The last frame that drew anything (null before the first).
    Zest::MemoryImage* Last() const { return m_last.get(); }

    static int PixelsApart(Zest::MemoryImage& a, Zest::MemoryImage& b)
    {
        const std::uint32_t* p = a.GetBits();
        const std::uint32_t* q = b.GetBits();
        int apart = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            apart += p[i] != q[i] ? 1 : 0;
        return apart;
    }

private:
    static std::unique_ptr<Zest::MemoryImage> Blank()
    {
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(kWidth, kHeight);
        image->Clear();
        return image;
    }

    Zest::WidgetManager& m_manager;
    std::function<void()> m_step;
    std::unique_ptr<Zest::MemoryImage> m_last;
};

} // namespace test_support
