// A saved class that only its factory makes known: nothing refers to this file, so the program keeps
// it only when the library is linked whole, as the layer libraries are.
#include <cstdint>
#include <string>

#include "base/ObjectStream.h"

namespace velko::test {
namespace {

class LibraryRecord : public io::Object {
public:
    void write(io::OStream& out) const override { out << m_value << m_text; }
    void read(io::IStream& in) override { in >> m_value >> m_text; }

private:
    std::int32_t m_value = 0;
    std::string m_text;
};

Factory<LibraryRecord> s_factory("class velko::test::LibraryRecord");

} // namespace
} // namespace velko::test
