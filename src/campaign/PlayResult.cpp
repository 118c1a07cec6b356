/*
 * Writes, reads and compares play results. Scores and times write a version and then their value,
 * and read it back through the shared version check. They compare only with a result of their own
 * class through compare_, and a mismatch is reported with both class names. Result rows write a
 * version, a name and a result held by shared pointer, and rank or tie through their results'
 * less.
 */
#include "campaign/PlayResult.h"

#include <functional>

#include "base/Error.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"

namespace velko::game::core {

namespace {

constexpr std::uint32_t version = 0;

Factory<GameScoreResult> s_score_factory("class velko::game::core::GameScoreResult");
Factory<GameTimeResult> s_time_factory("class velko::game::core::GameTimeResult");

std::string class_text(const PlayResultI& result)
{
    // Uses the name stored for the type, or type_name when the stored name is empty, so the report
    // names both classes either way.
    const std::string& name = stored_name(typeid(result));
    return name.empty() ? type_name(typeid(result)) : name;
}

} // namespace

void PlayResultI::report_other_class_(const PlayResultI& other) const
{
    expect_failed(("typeid(other) == typeid(*this) (" + class_text(other) + " compared with " + class_text(*this) + ")")
                      .c_str());
}

bool PlayResultI::read_version_(io::IStream& in)
{
    std::uint32_t read = 0;
    // False both when the read fails and when the version is not 0, so the caller skips the value
    // in either case.
    return in.read(read) && read == version;
}

void PlayResultI::read_value_(io::IStream& in, std::int32_t& value)
{
    if (read_version_(in))
        in.read(value);
}

// ---- Scores and times ----

void GameScoreResult::write(io::OStream& out) const
{
    out << version << m_score;
}

void GameScoreResult::read(io::IStream& in)
{
    read_value_(in, m_score);
}

bool GameScoreResult::equals(const PlayResultI& other) const
{
    return compare_(other, &GameScoreResult::score, std::equal_to<>());
}

bool GameScoreResult::less(const PlayResultI& other) const
{
    return compare_(other, &GameScoreResult::score, std::less<>());
}

void GameTimeResult::write(io::OStream& out) const
{
    out << version << m_time;
}

void GameTimeResult::read(io::IStream& in)
{
    read_value_(in, m_time);
}

bool GameTimeResult::equals(const PlayResultI& other) const
{
    return compare_(other, &GameTimeResult::time, std::equal_to<>());
}

bool GameTimeResult::less(const PlayResultI& other) const
{
    // A result ranks below another when its time is greater, so 90 ranks below 75.
    return compare_(other, &GameTimeResult::time, std::greater<>());
}

// ---- Rows ----

void ResultEntry::write(io::OStream& out) const
{
    out << version << m_name;
    io::write_shared_ptr(out, m_result);
}

void ResultEntry::read(io::IStream& in)
{
    // Rows of any version are read whole.
    std::uint32_t ignored = 0;
    // The version is read but not checked. When it or the name fails to read, the result is left
    // as it was.
    if (!in.read(ignored) || !in.read_string(m_name))
        return;
    io::read_shared_ptr(in, m_result);
}

bool ResultEntry::ranks_below(const ResultEntry& other) const
{
    return m_result && other.m_result && m_result->less(*other.m_result);
}

bool ResultEntry::ties_with(const ResultEntry& other) const
{
    // A result of another class is reported by less, and ties with nothing.
    if (!m_result || !other.m_result || m_result->less(*other.m_result))
        return false;
    const PlayResultI& mine = *m_result;
    const PlayResultI& theirs = *other.m_result;
    // The class test matters because less answers false across classes, so two results of
    // different classes would otherwise look tied.
    return typeid(mine) == typeid(theirs) && !theirs.less(mine);
}

} // namespace velko::game::core
