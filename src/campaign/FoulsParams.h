#pragma once
// How fouls are punished, as the common skin's "menu/game/fouls" says: nothing, a ghost, a loss of
// score, or the cursor hidden for a while. The session reads it at every log-in.
#include <cstdint>
#include <memory>
#include <string_view>

namespace velko::game::core {

enum class FoulsType : std::int32_t {
    empty = 0,
    ghosts = 1,
    score = 2,
    cursor_hide = 3,
};

// The type of the text, compared exactly; any other text is logged ("Wrong fouls_type: ") and empty.
FoulsType fouls_type_from_str(std::string_view text);

class FoulParamsBase {
public:
    virtual ~FoulParamsBase() = default;
    // From the common skin's "menu/game/fouls".
    virtual void read() = 0;
};

class FoulCursorHideParams : public FoulParamsBase {
public:
    // "value": seconds the cursor stays hidden.
    void read() override;
    float value() const { return m_value; }

private:
    float m_value = 0.0f;
};

class FoulsParams {
public:
    FoulsParams();
    ~FoulsParams();
    FoulsParams(const FoulsParams&) = delete;
    FoulsParams& operator=(const FoulsParams&) = delete;

    // Reads "type"; the cursor-hide type gets new parameters. Parameters there are (also those of
    // an earlier type) read themselves.
    void read();

    FoulsType type() const { return m_type; }
    // Null until a type with parameters was read.
    const FoulParamsBase* params() const { return m_params.get(); }

private:
    FoulsType m_type = FoulsType::empty;
    std::unique_ptr<FoulParamsBase> m_params;
};

} // namespace velko::game::core
