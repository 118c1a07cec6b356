// Object streams with classes of every kind a save holds: plain fields and strings, containers,
// owned and shared raw pointers, counted, shared and weak pointers. The first byte picks the stream:
// even a stream on memory (no header), odd a file stream (header, or none for the legacy encoding).
// What reads is written again on memory and read back: the two readings must describe alike.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "base/Factory.h"
#include "base/FileBuf.h"
#include "base/ObjectStream.h"
#include "base/RefPtr.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"

namespace {

using namespace velko;

// Every object the streams made for raw pointers; freed after each input, whatever the stream did.
std::set<io::Object*>& made()
{
    static std::set<io::Object*> objects;
    return objects;
}

class Tracked : public io::Object {
public:
    Tracked() { made().insert(this); }
    ~Tracked() override { made().erase(this); }
};

class Record : public Tracked {
public:
    void write(io::OStream& out) const override { out << value << text; }
    void read(io::IStream& in) override { in >> value >> text; }
    std::int32_t value = 0;
    std::string text;
};

// Raw pointers that the object does not own: a child and a peer.
class Node : public Tracked {
public:
    void write(io::OStream& out) const override { out << id << child << peer; }
    void read(io::IStream& in) override { in >> id >> child >> peer; }
    std::int32_t id = 0;
    Node* child = nullptr;
    Record* peer = nullptr;
};

class Counted : public io::Object {
public:
    void write(io::OStream& out) const override { out << value; }
    void read(io::IStream& in) override { in >> value; }
    std::uint16_t value = 0;
};

class Shared : public io::Object {
public:
    void write(io::OStream& out) const override { out << name << other; }
    void read(io::IStream& in) override { in >> name >> other; }
    std::string name;
    std::weak_ptr<Shared> other;
};

class Holder : public Tracked {
public:
    void write(io::OStream& out) const override { out << numbers << words << names << table << counted << shared; }
    void read(io::IStream& in) override { in >> numbers >> words >> names >> table >> counted >> shared; }
    std::vector<std::int32_t> numbers;
    std::list<std::string> words;
    std::set<std::string> names;
    std::map<std::int32_t, double> table;
    RefPtr<Counted> counted;
    std::shared_ptr<Shared> shared;
};

Factory<Record> s_record("class velko::fuzz::Record");
Factory<Node> s_node("class velko::fuzz::Node");
Factory<Counted> s_counted("class velko::fuzz::Counted");
Factory<Shared> s_shared("class velko::fuzz::Shared");
Factory<Holder> s_holder("class velko::fuzz::Holder");

// A description of what the objects hold, objects numbered in the order first met.
class Describer {
public:
    std::string text() const { return m_out.str(); }

    void object(const io::Object* object)
    {
        if (object == nullptr) {
            m_out << "null;";
            return;
        }
        const auto [at, fresh] = m_seen.emplace(object, m_seen.size());
        m_out << "#" << at->second;
        if (!fresh) {
            m_out << ";";
            return;
        }
        if (const auto* record = dynamic_cast<const Record*>(object)) {
            m_out << "record " << record->value << " '" << record->text << "';";
        } else if (const auto* node = dynamic_cast<const Node*>(object)) {
            m_out << "node " << node->id << " (";
            // Children chain without recursion: a chain may be as long as the input.
            m_pending.push_back(node->child);
            m_pending.push_back(node->peer);
            m_out << ");";
        } else if (const auto* holder = dynamic_cast<const Holder*>(object)) {
            m_out << "holder";
            for (std::int32_t n : holder->numbers)
                m_out << " " << n;
            for (const std::string& w : holder->words)
                m_out << " w'" << w << "'";
            for (const std::string& n : holder->names)
                m_out << " n'" << n << "'";
            for (const auto& [k, v] : holder->table)
                m_out << " " << k << "=" << v;
            m_out << " counted ";
            if (holder->counted)
                m_out << holder->counted->value;
            m_out << " shared ";
            if (holder->shared) {
                m_out << "'" << holder->shared->name << "'";
                if (const auto other = holder->shared->other.lock())
                    m_out << " other '" << other->name << "'";
            }
            m_out << ";";
        } else {
            m_out << "other;";
        }
    }

    void finish()
    {
        while (!m_pending.empty()) {
            const io::Object* next = m_pending.front();
            m_pending.erase(m_pending.begin());
            object(next);
        }
    }

private:
    std::ostringstream m_out;
    std::map<const io::Object*, std::size_t> m_seen;
    std::vector<const io::Object*> m_pending;
};

// Top-level records until the stream ends or fails: objects, then counted and shared pointers.
struct Reading {
    std::vector<io::Object*> objects;
    std::vector<RefPtr<Counted>> counted;
    std::vector<std::shared_ptr<Shared>> shared;
    bool whole = false;

    void read(io::IStream& in)
    {
        const int exceptions = in.exceptions();
        for (;;) {
            // The end of the records is no failure: the kind byte is read without raising.
            std::uint8_t kind = 0;
            in.exceptions(0);
            if (in.read_some(&kind, 1) != 1)
                break;
            in.exceptions(exceptions);
            switch (kind % 3) {
            // Raw objects are the reader's to free, so only tracked ones are asked for: an object of a
            // counted or shared class read raw would have two owners.
            case 0: objects.push_back(io::read_object<Tracked>(in)); break;
            case 1: counted.emplace_back(); in >> counted.back(); break;
            default: shared.emplace_back(); in >> shared.back(); break;
            }
        }
        whole = in.eof() && !in.bad();
    }

    void write(io::OStream& out) const
    {
        std::size_t o = 0, c = 0, s = 0;
        for (std::size_t i = 0; i < objects.size() + counted.size() + shared.size(); ++i) {
            // The kinds in the order read back: objects first, then the pointers.
            const std::uint8_t kind = o < objects.size() ? 0 : c < counted.size() ? 1 : 2;
            out << kind;
            if (kind == 0)
                io::write_object(out, objects[o++]);
            else if (kind == 1)
                out << counted[c++];
            else
                out << shared[s++];
        }
    }

    std::string describe() const
    {
        Describer describer;
        for (const io::Object* object : objects)
            describer.object(object);
        describer.finish();
        std::string text = describer.text();
        for (const auto& pointer : counted)
            text += pointer ? " c" + std::to_string(pointer->value) : " c-";
        for (const auto& pointer : shared)
            text += pointer ? " s'" + pointer->name + "'" : " s-";
        return text;
    }
};

void free_made()
{
    while (!made().empty())
        delete *made().begin();
}

fuzz::Outcome read_objects(fuzz::Input input)
{
    struct Cleanup {
        ~Cleanup() { free_made(); }
    } cleanup;
    if (input.size == 0)
        return fuzz::Outcome::refused;
    const bool from_file = (input.data[0] & 1) != 0;
    const std::string_view body = input.view().substr(1);

    std::string first;
    {
        Reading reading;
        if (from_file) {
            io::IFStream in(fuzz::write_file("objects.dat", body));
            reading.read(in);
        } else {
            MemBuf buffer;
            buffer.sputn(body.data(), static_cast<std::streamsize>(body.size()));
            io::IStream in(&buffer);
            reading.read(in);
        }
        if (!reading.whole)
            return fuzz::Outcome::refused;
        first = reading.describe();

        // Written again in the current encoding, with sizes, and read back.
        MemBuf again;
        {
            io::OStream out(&again);
            reading.write(out);
            fuzz::check(out.good(), "what was read could not be written");
        }
        io::IStream in(&again);
        Reading second;
        second.read(in);
        fuzz::check(second.whole, "what was written did not read back");
        fuzz::check(second.describe() == first, "what was written reads back otherwise");
    }
    return fuzz::Outcome::read;
}


std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    struct Cleanup {
        ~Cleanup() { free_made(); }
    } cleanup;
    auto* record = new Record;
    record->value = 7;
    record->text = "ab";
    auto* inner = new Node;
    inner->id = 2;
    inner->peer = record;
    auto* outer = new Node;
    outer->id = 1;
    outer->child = inner;
    outer->peer = record;
    auto* holder = new Holder;
    holder->numbers = {1, -2, 3};
    holder->words = {"one", "two"};
    holder->names = {"x", "y"};
    holder->table = {{1, 0.5}, {2, -8.25}};
    holder->counted = RefPtr<Counted>(new Counted);
    holder->counted->value = 9;
    holder->shared = std::make_shared<Shared>();
    holder->shared->name = "first";
    auto other = std::make_shared<Shared>();
    other->name = "second";
    holder->shared->other = other;

    Reading reading;
    reading.objects = {outer, holder, record};
    reading.counted = {holder->counted};
    reading.shared = {other, holder->shared};

    MemBuf memory;
    {
        io::OStream out(&memory);
        reading.write(out);
    }
    const std::string path = fuzz::work_folder() + "seed.dat";
    {
        io::OFStream out(path);
        reading.write(out);
        out.close();
    }
    return {{"memory.dat", '\0' + std::string(memory.data(), memory.size())},
            {"file.dat", '\1' + fuzz::read_file(path)}};
}
} // namespace

SEEKSCAPE_FUZZ_TARGET(read_objects)
SEEKSCAPE_FUZZ_SEEDS(seeds)
