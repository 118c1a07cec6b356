#pragma once
// The combination lock: a row of rollers on a background picture. A click on a roller turns it by one
// character; the lock opens when every roller rests on the character of the code at its place. The
// code and the rollers' characters are skin texts, so every language has its own lock word.
#include <memory>
#include <string>
#include <vector>

#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"

namespace velko::combination_lock {

class CombinationLockRoller;
class CombinationLockSettings;

class CombinationLock : public fenwix::MiniGameBase {
public:
    CombinationLock();
    ~CombinationLock() override;

    // Keeps the settings and makes one roller per position.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    // Drops the settings and the pictures; the rollers stay.
    void release() override;
    void draw(Zest::Graphics* g) override;
    // The first roller under the cursor turns, unless it is turning already.
    void on_select_press() override;
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    // Every roller at rest on its character of the code.
    bool is_complete() override;
    void on_update(float dt) override;
    // No roller turns.
    bool is_at_rest() const override;

    // Null before create and after release.
    const CombinationLockSettings* settings() const;
    // The picture of the path, loaded once; empty when it does not load. A handle kept by its
    // user keeps the picture after a release.
    Zest::SharedImageHandle image(const std::string& path);
    const std::vector<std::shared_ptr<CombinationLockRoller>>& rollers() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::combination_lock
