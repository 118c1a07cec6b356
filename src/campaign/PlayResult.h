#pragma once
// Play results, the values the results tables keep: comparable saved values of one kind (a score,
// higher is better, or a time, lower is better), and the best-results row that pairs a player's
// name with one.
//
// Stream forms (u32 version 0 first; a part read with another version keeps its defaults):
//   GameScoreResult, GameTimeResult: u32 version, i32 value.
//   ResultEntry (written in place by its owner): u32 version (ignored when read), string name, the
//   result as a shared pointer, so that a result held by several rows is stored once.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "base/ObjectStream.h"

namespace velko::game::core {

// A result compares only with a result of its own class: asked about another, equals and less
// report the failed condition and answer false.
class PlayResultI : public io::Object {
public:
    // Both hold the same value.
    virtual bool equals(const PlayResultI& other) const = 0;
    // This result ranks below the other (it is worse).
    virtual bool less(const PlayResultI& other) const = 0;

protected:
    // The other result as the class T, which this one has; null, with the failed condition
    // reported, when it has another class.
    template <class T>
    const T* same_class_(const PlayResultI& other) const
    {
        if (typeid(other) == typeid(T))
            return static_cast<const T*>(&other);
        report_other_class_(other);
        return nullptr;
    }

    // Compares this result's value with the other's, which must have the class T (this one's).
    template <class T, class Compare>
    bool compare_(const PlayResultI& other, std::int32_t (T::*value)() const, Compare compare) const
    {
        const T* same = same_class_<T>(other);
        return same && compare((static_cast<const T&>(*this).*value)(), (same->*value)());
    }

    // Reads the u32 version of a part; true when it is 0, so that the part's fields follow.
    static bool read_version_(io::IStream& in);
    // A value part: the version, then the value only when the version is 0.
    static void read_value_(io::IStream& in, std::int32_t& value);

private:
    void report_other_class_(const PlayResultI& other) const;
};

using PlayResultPtr = std::shared_ptr<PlayResultI>;

class GameScoreResult : public PlayResultI {
public:
    GameScoreResult() = default;
    explicit GameScoreResult(std::int32_t score) : m_score(score) {}

    std::int32_t score() const { return m_score; }

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
    bool equals(const PlayResultI& other) const override;
    bool less(const PlayResultI& other) const override;

private:
    std::int32_t m_score = 0;
};

// Only ever made by reading a results file: nothing records a time yet.
class GameTimeResult : public PlayResultI {
public:
    std::int32_t time() const { return m_time; }

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
    bool equals(const PlayResultI& other) const override;
    // A longer time is worse.
    bool less(const PlayResultI& other) const override;

private:
    std::int32_t m_time = 0;
};

// A row of a best-results table. Copies share the result.
class ResultEntry {
public:
    ResultEntry() = default;
    ResultEntry(std::string name, PlayResultPtr result) : m_name(std::move(name)), m_result(std::move(result)) {}
    virtual ~ResultEntry() = default;
    ResultEntry(const ResultEntry&) = default;
    ResultEntry& operator=(const ResultEntry&) = default;

    const std::string& name() const { return m_name; }
    const PlayResultPtr& result() const { return m_result; }

    void write(io::OStream& out) const;
    void read(io::IStream& in);

    // The row ranks below the other: its result is worse. False when either has no result.
    bool ranks_below(const ResultEntry& other) const;
    // Neither ranks below the other. False when either has no result.
    bool ties_with(const ResultEntry& other) const;

private:
    std::string m_name;
    PlayResultPtr m_result;
};

} // namespace velko::game::core
