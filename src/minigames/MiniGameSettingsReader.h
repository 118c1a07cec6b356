#pragma once
// How every mini-game reads its settings: the keys below its node of the mini-game settings file,
// loaded as an XML tree. A missing number reads as its default (0 unless given), a missing text as
// empty. A text that is not a number raises the tree's conversion error with the key and the file
// added. Pairs ("x;y") are required: a missing pair or one without ";" raises, and so do the range
// checks, with "Bad mini-game setting: <key> in <file>: <what>".
//
// Keys are given relative to the node: "@speed", "board/@rows".
//
// Besides the reader, the two functions the host hands every game's settings: the cursor in the
// screen's own pixels, and the game's event, which the host turns into a game action.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Point2.h"
#include "base/StringUtils.h"

namespace velko {

class XmlTree;

// The cursor in the mini-game screen's pixels.
using MousePositionFunction = std::function<math::Point2<std::int32_t>()>;
// Tells the host that the game's event happened (the tutor's lessons listen for it).
using GameEventFunction = std::function<void()>;

class MiniGameSettingsReader {
public:
    // The tree must outlive the reader; file_path is only named in errors.
    MiniGameSettingsReader(const XmlTree& tree, std::string file_path, std::string node_path);

    const XmlTree& tree() const { return *m_tree; }
    const std::string& file_path() const { return m_file_path; }
    const std::string& node_path() const { return m_node_path; }
    // The tree's key: the node path, "/" and the relative key.
    std::string key(const std::string& relative) const;

    bool exists(const std::string& relative) const;
    std::string string(const std::string& relative) const;
    float float_value(const std::string& relative, float default_value = 0.0f) const;
    std::int32_t int_value(const std::string& relative, std::int32_t default_value = 0) const;
    std::uint32_t uint_value(const std::string& relative, std::uint32_t default_value = 0) const;
    // "true" or "1", "false" or "0".
    bool bool_value(const std::string& relative, bool default_value = false) const;

    // Required pairs: each number as the pair readers of the core library read it.
    math::Vector2 float_pair(const std::string& relative) const;
    math::Point2<std::int32_t> int_pair(const std::string& relative) const;

    // The checks give the value back when it passes.
    float above_zero(const std::string& relative, float value) const;
    std::int32_t above_zero(const std::string& relative, std::int32_t value) const;
    std::int32_t at_least(const std::string& relative, std::int32_t value, std::int32_t minimum) const;
    // 0 <= index < count.
    std::int32_t index_below(const std::string& relative, std::int32_t index, std::int32_t count) const;

    // Raises "Bad mini-game setting: <key> in <file>: <what>" (a runtime error).
    [[noreturn]] void fail(const std::string& relative, const std::string& what) const;

private:
    // The pair's text; raises when it is missing or has no ";".
    std::string pair_text(const std::string& relative) const;

    const XmlTree* m_tree;
    std::string m_file_path;
    std::string m_node_path;
};

} // namespace velko
