/*
 * Checks the object stream layer. Objects derived from io::Object are written through io::OStream
 * as keyed records: a key, then a factory id or a name, an optional size, then the object's own
 * data. io::IStream reads them back with read_object, which answers a repeated key with the
 * pointer it already returned. Factories at namespace scope give Record, Node and Box<int> their
 * stored names, and Kept owns whatever a read returns so each object is freed once. Parameterized
 * suites feed hand-built bytes to the reader and check states, raised texts and log lines; the
 * last group covers write_pair_vector and read_pair_vector.
 */
#include "base/ObjectStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "RecordBytes.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace test_records;
using io::Stream;

// A registered class whose data is its int followed by its string; record_7 spells those bytes for
// Record(7, "ab").
class Record : public io::Object {
public:
    Record() = default;
    Record(std::int32_t value, std::string text) : value(value), text(std::move(text)) {}
    // write and read must name the fields in the same order, because the reader has nothing but
    // the stream order to go by.
    void write(io::OStream& out) const override { out << value << text; }
    void read(io::IStream& in) override { in >> value >> text; }

    std::int32_t value = 0;
    std::string text;
};

// Owns its child; its peer belongs to someone else.
class Node : public io::Object {
public:
    Node() = default;
    // Copying is deleted because the destructor deletes child, and two copies would delete it
    // twice.
    Node(const Node&) = delete;
    ~Node() override { delete child; }
    // child and peer go out as object pointers, so a peer shared by two nodes is written once and
    // read back as one pointer.
    void write(io::OStream& out) const override { out << id << child << peer; }
    void read(io::IStream& in) override { in >> id >> child >> peer; }

    std::int32_t id = 0;
    Node* child = nullptr;
    Record* peer = nullptr;
};

// Only Box<int> gets a factory; its stored name holds angle brackets, which the tracer test
// expects escaped.
template <class T>
class Box : public io::Object {
public:
    void write(io::OStream& out) const override { out << value; }
    void read(io::IStream& in) override { in >> value; }
    T value{};
};

// No factory: it has no stored name.
class Unregistered : public io::Object {
public:
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}
};

// unknown_name is given to no factory in these tests, so records under it can only be skipped or
// refused.
const std::string record_name = "class velko::test::Record";
const std::string node_name = "class velko::test::Node";
const std::string unknown_name = "class velko::test::Unknown";

// Built at namespace scope, so the factories exist before any test runs.
Factory<Record> s_record_factory(record_name.c_str());
Factory<Node, factory_creates> s_node_factory(node_name.c_str());
Factory<Box<int>> s_box_factory("class velko::test::Box<int>");

// The data of Record(7, "ab").
const std::string record_7 = i32(7) + str("ab");

// Objects and blocks a test read, freed at its end.
struct Kept {
    // objects are owned through unique_ptr; blocks are freed with Allocator::deallocate in the
    // destructor.
    std::vector<std::unique_ptr<io::Object>> objects;
    std::vector<void*> blocks;

    // Once each, however often a stream answered it.
    template <class T>
    T* keep(T* object)
    {
        // A read that meets a reference returns a pointer that may already be kept, and keeping it
        // again would delete it twice.
        const bool known = std::any_of(objects.begin(), objects.end(), [&](const auto& kept) { return kept.get() == object; });
        // Null results are passed through and never kept.
        if (object && !known)
            objects.emplace_back(object);
        return object;
    }
    ~Kept()
    {
        for (void* block : blocks)
            Allocator::deallocate(block);
    }
};

// An output buffer that can neither tell nor seek.
class AppendOnlyBuf : public std::streambuf {
public:
    std::string data;

protected:
    // Takes one character at a time; eof is answered with not_eof, so a flush is never reported as
    // a failure.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            data += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    // Takes every byte. Neither seekoff nor seekpos is overridden, so the base std::streambuf
    // answers a failed position, and that is what makes the buffer unseekable.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        data.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

// ---------------------------------------------------------------------------------------------

class ObjectRecords : public test_support::FreshLogTest {};

// Expected bytes, traced: key 2, 0, name length 25 and the name, then size 10 (4 for i32 7, plus 4
// for the string length and 2 for "ab"). The second &first is only key 2 and null is 0. Key 3
// carries factory id 1, because Record is already named, and size 8 (4 for -1 plus the empty
// string's 4-byte length).
TEST_F(ObjectRecords, FileGetsHeaderNewRecordReferenceNullAndKnownId)
{
    const std::string path = work_path("records.dat");
    const Record first(7, "ab");
    const Record second(-1, "");
    // The same OFStream object is reopened on each pass.
    io::OFStream out;
    // Twice through one stream: keys and ids start again, so the bytes do not depend on the run.
    for (int pass = 0; pass < 2; ++pass) {
        out.open(path);
        out << &first << &first << static_cast<const Record*>(nullptr) << &second;
        out.close();
        EXPECT_TRUE(out.good());
        EXPECT_EQ(read_file(path), signature + u32(2) +                                                   //
                                       u32(2) + u32(0) + u32(25) + "class velko::test::Record" +          //
                                       u32(10) + i32(7) + u32(2) + "ab" +                                 //
                                       u32(2) +                                                           //
                                       u32(0) +                                                           //
                                       u32(3) + u32(1) + u32(8) + i32(-1) + u32(0))
            << "pass " << pass;
    }

    io::IFStream in(path);
    Kept kept;
    Record* a = kept.keep(io::read_object<Record>(in));
    // The repeated key answers a again with no new object, so it is not handed to kept.
    Record* again = io::read_object<Record>(in);
    Record* none = io::read_object<Record>(in);
    Record* b = kept.keep(io::read_object<Record>(in));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(again, a);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(a->text, "ab");
    EXPECT_EQ(b->value, -1);
    EXPECT_TRUE(in.good());
}

TEST_F(ObjectRecords, LegacyStreamsNameAClassFirstThenGiveZeroAndItsId)
{
    const Record first(7, "ab");
    const Record second(8, "");
    MemBuf buffer;
    // A Registry1 makes the stream write the legacy form. The first name length follows key 2
    // directly, the second record gives 0 and then factory id 1, and no data sizes are written.
    io::Registry1 registry;
    io::OStream out(&buffer, &registry);
    out.set_flags(0);  // legacy streams carry no sizes
    out << &first << &second;
    const std::string expected = u32(2) + u32(25) + record_name + record_7 + u32(3) + u32(0) + u32(1) + i32(8) + str("");
    ASSERT_EQ(contents(buffer), expected);

    const std::string path = work_path("legacy.dat");
    write_file(path, expected);
    // Read back from a file, the stream reports legacy() and picks a Registry1 without being told.
    io::IFStream in(path);
    EXPECT_TRUE(in.legacy());
    EXPECT_NE(dynamic_cast<io::Registry1*>(in.registry()), nullptr);
    Kept kept;
    const Record* a = kept.keep(io::read_object<Record>(in));
    const Record* b = kept.keep(io::read_object<Record>(in));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(b->value, 8);
    EXPECT_TRUE(in.good());
}

// Undo snapshots and other streams on memory: no header, and the current encoding.
TEST(ObjectRecordsInMemory, HaveNoHeaderAndShareObjectsReadOnce)
{
    // peer is reached from outer and from inner, so it is written once and must come back as a
    // single object.
    Record peer(5, "peer");
    Node inner;
    inner.id = 2;
    inner.peer = &peer;
    Node outer;
    outer.id = 1;
    outer.child = &inner;
    outer.peer = &peer;

    MemBuf buffer;
    io::OStream out(&buffer);
    // Writing outer also writes inner and peer inside it. inner lives on the stack, so outer.child
    // is reset right after; otherwise ~Node would delete it.
    out << &outer;
    outer.child = nullptr;  // not owned here
    EXPECT_TRUE(out.good());
    // An OStream made without a registry owns a Registry2 of its own.
    EXPECT_TRUE(out.owns_registry());
    EXPECT_NE(dynamic_cast<io::Registry2*>(out.registry()), nullptr);
    // On memory there is no signature: the first record starts straight away with key 2 and
    // factory id 0.
    EXPECT_EQ(contents(buffer).substr(0, 8), u32(2) + u32(0));

    io::IStream in(&buffer);
    std::unique_ptr<Node> back(io::read_object<Node>(in));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->child, nullptr);
    // Node never deletes peer, so the test takes ownership of it.
    std::unique_ptr<Record> back_peer(back->peer);
    ASSERT_NE(back_peer, nullptr);
    EXPECT_EQ(back->child->peer, back_peer.get());
    EXPECT_EQ(back->child->id, 2);
    EXPECT_EQ(back_peer->text, "peer");
    EXPECT_TRUE(in.good());
    // tell at the buffer's size shows that every byte was consumed.
    EXPECT_EQ(in.tell(), static_cast<std::int64_t>(buffer.size()));
}

TEST(ObjectRecordsInMemory, UnseekableBufferKeepsTheSizePlaceholderAndLosesData)
{
    const Record record(7, "ab");
    AppendOnlyBuf buffer;
    io::OStream out(&buffer);
    // Exceptions are raised only on badbit, so the data-loss state is reported without throwing.
    out.exceptions(Stream::badbit);
    // The record is written, but the size field cannot be patched on an unseekable buffer, so the
    // 0xFFFFFFFF placeholder stays; the reader accepts that as an unknown size (see
    // UnknownSizeIsRead).
    EXPECT_TRUE(out.write_object(&record, record_name));
    EXPECT_EQ(out.rdstate(), Stream::datalossbit);
    EXPECT_EQ(buffer.data, u32(2) + new_name(record_name) + u32(0xFFFFFFFF) + record_7);

    // Data loss raises with the usual exceptions.
    AppendOnlyBuf raising;
    // strict keeps the default exception mask, under which datalossbit raises.
    io::OStream strict(&raising);
    EXPECT_THROW(strict << &record, io::Failure);
    EXPECT_EQ(strict.rdstate(), Stream::datalossbit);
}

TEST(ObjectRecordsInMemory, ClassWithoutFactoryIsRefusedBeforeAnythingIsWritten)
{
    const Unregistered nameless;
    const Record record(7, "ab");
    MemBuf buffer;
    io::OStream out(&buffer);
    EXPECT_EQ(test_support::error_text<Exception>([&] { out << &nameless; }),
              "Invalid attempt to store empty factory name.");
    // The refused write leaves the stream good and the buffer empty, and the next record still
    // gets key 2, so the refusal used up no key.
    EXPECT_TRUE(out.good());
    EXPECT_EQ(contents(buffer), "");
    out << &record;
    EXPECT_EQ(contents(buffer).substr(0, 4), u32(2));

    MemBuf legacy_buffer;
    io::Registry1 legacy;
    io::OStream old(&legacy_buffer, &legacy);
    // With a legacy registry the same object raises io::Failure rather than the Exception seen
    // above.
    EXPECT_THROW(old << &nameless, io::Failure);
}

TEST(ObjectRecordsInMemory, DataBlocksAreSharedByKey)
{
    const char bytes[] = {'h', 'e', 'l', 'l', 'o'};
    MemBuf buffer;
    io::OStream out(&buffer);
    // The first call writes key 2, the name, a length of 5 and the raw bytes. The same pointer a
    // second time writes only key 2, and null writes 0.
    out.write_pod_pointer(bytes, 5, "class velko::test::Blob");
    out.write_pod_pointer(bytes, 5, "class velko::test::Blob");
    out.write_pod_pointer(nullptr, 0, "class velko::test::Blob");
    EXPECT_EQ(contents(buffer), u32(2) + new_name("class velko::test::Blob") + u32(5) + "hello" + u32(2) + u32(0));

    io::IStream in(&buffer);
    Kept kept;
    std::uint32_t length = 0;
    // length is filled in on each call; the reference answers the same block, so it goes into
    // kept.blocks only once.
    void* block = in.read_pod_pointer(nullptr, &length);
    ASSERT_NE(block, nullptr);
    kept.blocks.push_back(block);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(static_cast<const char*>(block), 5), "hello");
    length = 0;
    EXPECT_EQ(in.read_pod_pointer(nullptr, &length), block);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(in.read_pod_pointer(), nullptr);
    EXPECT_TRUE(in.good());
}

// A damaged length must not become an allocation of gigabytes.
TEST(ObjectRecordsInMemory, DataBlockLongerThanTheStreamFailsWithoutAllocating)
{
    // Counts allocate_raw calls; free_raw hands memory straight to std::free.
    struct CountingAllocator : Allocator {
        int calls = 0;
        void* allocate_raw(std::size_t size) override
        {
            ++calls;
            return std::malloc(size);
        }
        void free_raw(void* p) override { std::free(p); }
    } counting;
    // previous keeps what current_allocator(nullptr) answers, so it can be put back right after
    // the read, before counting, a local, goes out of scope.
    Allocator* previous = current_allocator(nullptr);
    current_allocator(&counting);

    MemBuf buffer;
    // A stated length of 0x7FFFFFFF with only 3 bytes behind it must raise, with eofbit and
    // failbit set, before allocate_raw is called at all.
    fill(buffer, u32(2) + new_name("class velko::test::Blob") + u32(0x7FFFFFFF) + "abc");
    io::IStream in(&buffer);
    EXPECT_THROW(in.read_pod_pointer(), io::Failure);
    current_allocator(previous);
    EXPECT_EQ(counting.calls, 0);
    EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
}

TEST_F(ObjectRecords, TracerWritesTheRecordsOnlyOnceGivenAFile)
{
    Box<int> box;
    box.value = 3;
    const std::string path = work_path("trace.log");
    // While a trace file is set, the first write of box is traced as an object element and the
    // second as a reference.
    io::set_object_trace_file(path.c_str());
    MemBuf buffer;
    io::OStream out(&buffer);
    out << &box << &box;
    // With tracing off, the later write of box leaves the file exactly as it was.
    io::set_object_trace_file(nullptr);
    const std::string trace = read_through_file_layer(path);
    EXPECT_NE(trace.find("<object tag=\"class velko::test::Box&lt;int&gt;\">"), std::string::npos) << trace;
    EXPECT_NE(trace.find("</object>"), std::string::npos) << trace;
    EXPECT_NE(trace.find("<reference/>"), std::string::npos) << trace;

    out << &box;
    EXPECT_EQ(read_through_file_layer(path), trace);
}

// ---------------------------------------------------------------------------------------------
// Reading files: one case per row.

struct ReaderCase {
    const char* name;
    std::string content;  // the whole file
    // Exception mask given to the IFStream.
    int exceptions;
    int reads;                                // objects read (until a failure is raised)
    std::vector<std::optional<int>> values;   // the values read, null as nullopt
    // Expected rdstate after the reads.
    int state;
    std::string raised;  // part of the failure's text; empty: nothing raised
    std::string logged;  // part of the log; empty: not checked
};

// gtest prints a case by its name instead of dumping its bytes.
void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ObjectReader : public ObjectRecords, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ObjectReader, ReadsOrFailsAsTheStreamSays)
{
    const ReaderCase& c = GetParam();
    const std::string path = work_path("case.dat");
    write_file(path, c.content);
    io::IFStream in(path, mode_in, c.exceptions);
    // Opening leaves goodbit in every case, even for a file shorter than 4 bytes.
    EXPECT_EQ(in.rdstate(), Stream::goodbit);

    Kept kept;
    std::vector<std::optional<int>> values;
    std::string raised;
    try {
        // Values read before a failure is raised stay in values, so a case can check what came
        // before it.
        for (int i = 0; i < c.reads; ++i) {
            const Record* record = kept.keep(io::read_object<Record>(in));
            values.push_back(record ? std::optional<int>(record->value) : std::nullopt);
        }
    } catch (const io::Failure& failure) {
        raised = failure.what();
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(in.rdstate(), c.state);
    if (c.raised.empty()) {
        EXPECT_EQ(raised, "");
    } else {
        EXPECT_NE(raised.find(c.raised), std::string::npos) << raised;
    }
    if (!c.logged.empty()) {
        EXPECT_NE(log_text().find(c.logged), std::string::npos) << log_text();
    }
}

// Key 2 is a record of the unknown class with 8 sized bytes, then key 2 again as a reference to
// it, then key 3 naming Record with record_7. Under badbit-only exceptions this reads null, null,
// 7.
const std::string unknown_records = header + u32(2) + new_name(unknown_name) + sized(i32(1) + i32(2)) + u32(2) +
                                    u32(3) + new_name(record_name) + sized(record_7);
// The default mask; under it the skipped unknown class raises "i/o error".
constexpr int usual = Stream::default_exceptions;

// The length cases put the longest accepted factory name at 4096 bytes. LoadedLessThanMust states
// 3 bytes more than Record reads, and LoadedMoreThanMust states 2 fewer. A size of 0xFFFFFFFF is
// readable for a known class but gives an unknown class no length to skip.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectReader,
    ::testing::Values(
        ReaderCase{"LegacyFile", u32(2) + str(record_name) + record_7 + u32(3) + u32(0) + u32(1) + i32(8) + str(""),
                   usual, 2, {7, 8}, 0, "", ""},
        ReaderCase{"LegacyFileShorterThan4Bytes", "ab", usual, 0, {}, 0, "", ""},
        ReaderCase{"IdNotGivenYet", header + u32(2) + u32(5), usual, 1, {}, Stream::failbit,
                   "Invalid factory id (5) while loading object. There are 0 factories loaded at this time.",
                   "error: Invalid factory id (5) while loading object. There are 0 factories loaded at the time."},
        ReaderCase{"IdBeyondTheClassesRead", header + u32(2) + new_name(record_name) + sized(record_7) + u32(3) + u32(2),
                   usual, 2, {7}, Stream::failbit,
                   "Invalid factory id (2) while loading object. There are 1 factories loaded at this time.",
                   "There are 1 factories loaded at the time."},
        ReaderCase{"LegacyIdZero", u32(2) + u32(0) + u32(0), usual, 1, {}, Stream::failbit,
                   "Invalid factory id (0) while loading object. There are 0 factories loaded at this time.",
                   "There are 0 factories loaded at the time."},
        ReaderCase{"NameLength0", header + u32(2) + u32(0) + u32(0), usual, 1, {}, Stream::failbit,
                   "Invalid factory name length (0).", "error: Invalid factory name length (0)."},
        ReaderCase{"NameLength4097", header + u32(2) + u32(0) + u32(4097) + std::string(4097, 'x'), usual, 1, {},
                   Stream::failbit, "Invalid factory name length (4097).", "Invalid factory name length (4097)."},
        ReaderCase{"NameLength4096IsAccepted", header + u32(2) + new_name(std::string(4096, 'x')) + sized(i32(1)),
                   Stream::badbit, 1, {std::nullopt}, Stream::datalossbit, "", "Object skipped."},
        ReaderCase{"UnknownClassIsSkippedUnderExceptions1", unknown_records, Stream::badbit, 3,
                   {std::nullopt, std::nullopt, 7}, Stream::datalossbit, "",
                   "warning: 'class velko::test::Unknown' factory not found."},
        ReaderCase{"UnknownClassRaisesUnderExceptions13", unknown_records, usual, 3, {}, Stream::datalossbit,
                   "i/o error", "warning: Object skipped."},
        ReaderCase{"LoadedLessThanMust",
                   header + u32(2) + new_name(record_name) + u32(record_7.size() + 3) + record_7 + "xyz", usual, 1, {},
                   Stream::badbit | Stream::failbit, "loaded less than must",
                   "error: Object: class velko::test::Record - loaded less than must"},
        // Bad raises under exceptions 1: with none, the object read is still answered.
        ReaderCase{"LoadedMoreThanMust", header + u32(2) + new_name(record_name) + u32(record_7.size() - 2) + record_7,
                   0, 1, {7}, Stream::badbit | Stream::failbit, "",
                   "Object: class velko::test::Record - loaded more than must"},
        ReaderCase{"UnknownSizeIsRead", header + u32(2) + new_name(record_name) + u32(0xFFFFFFFF) + record_7, usual, 1,
                   {7}, 0, "", ""},
        ReaderCase{"UnknownSizeCannotBeSkipped", header + u32(2) + new_name(unknown_name) + u32(0xFFFFFFFF) + "data",
                   Stream::badbit, 1, {std::nullopt}, Stream::failbit, "",
                   "error: Data length is not available for skipping."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Damaged streams: each fails with its text, and frees nothing twice.

struct DamagedCase {
    const char* name;
    std::string bytes;  // a stream on memory: no header
    // The reads to perform; one of them is expected to raise io::Failure.
    std::function<void(io::IStream&, Kept&)> read;
    // Part of the expected failure text.
    std::string text;
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedObjects : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedObjects, FailWithTheirText)
{
    const DamagedCase& c = GetParam();
    MemBuf buffer;
    fill(buffer, c.bytes);
    io::IStream in(&buffer);
    Kept kept;
    // error_text runs the reads and returns the text of the io::Failure they raise.
    const std::string text = test_support::error_text<io::Failure>([&] { c.read(in, kept); });
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // Whatever the case, the failure leaves failbit set.
    EXPECT_TRUE(in.fail());
}

// 1001 nodes, each the child of the one before.
std::string nested_nodes(int levels)
{
    // Each level is key level+2. The first names Node and the rest use factory id 1, with an
    // unknown size and the id; the next level follows as this node's child.
    std::string bytes;
    for (int level = 0; level < levels; ++level)
        bytes += u32(static_cast<std::uint32_t>(level + 2)) + (level == 0 ? new_name(node_name) : u32(1)) +
                 u32(0xFFFFFFFF) + i32(level);
    // The deepest node's null child.
    bytes += u32(0);
    // One null peer per node, closed from the deepest outward.
    for (int level = 0; level < levels; ++level)
        bytes += u32(0);
    return bytes;
}

// A node (key 2) holding a child node (key 3), whose stated size is 3 bytes too long; then a
// reference to the child.
const std::string child_node = u32(3) + u32(1) + sized(i32(2) + u32(0) + u32(0));
const std::string parent_data = i32(1) + child_node + u32(0);
// The parent's stated size also counts "xyz", so the parent reads fewer bytes than stated and
// fails. The reference to key 3 that follows points at the child that was read inside the failed
// parent.
const std::string lost_child =
    u32(2) + new_name(node_name) + u32(parent_data.size() + 3) + parent_data + "xyz" + u32(3);

// A data-block name that no factory is given.
const std::string blob = "class velko::test::Blob";

// DataBlockNamingASavedClass refuses a block stored under Record's name. NestedTooDeep gives its
// 1001st node key 1002, which passes the 1000-object limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedObjects,
    ::testing::Values(
        DamagedCase{"ReferenceToAnotherClass", u32(2) + new_name(record_name) + sized(record_7) + u32(2),
                    [](io::IStream& in, Kept& kept) {
                        kept.keep(io::read_object<Record>(in));
                        // Not kept, because this read is the one expected to raise.
                        io::read_object<Node>(in);
                    },
                    "Object 2 of class 'class velko::test::Record' is read where 'class velko::test::Node' is expected."},
        DamagedCase{"NewObjectOfAnotherClass", u32(2) + new_name(record_name) + sized(record_7),
                    [](io::IStream& in, Kept& kept) { kept.keep(io::read_object<Node>(in)); },
                    "Object 2 of class 'class velko::test::Record' is read where 'class velko::test::Node' is expected."},
        DamagedCase{"ReferenceToADataBlock", u32(2) + new_name(blob) + u32(3) + "abc" + u32(2),
                    [](io::IStream& in, Kept& kept) {
                        kept.blocks.push_back(in.read_pod_pointer());
                        kept.keep(io::read_object<Record>(in));
                    },
                    "Key 2 names a data block where an object is expected."},
        DamagedCase{"ObjectAnsweredForADataBlock", u32(2) + new_name(record_name) + sized(record_7) + u32(2),
                    [](io::IStream& in, Kept& kept) {
                        kept.keep(io::read_object<Record>(in));
                        // The reference to key 2 names an object, not a block, so this raises.
                        in.read_pod_pointer();
                    },
                    "Key 2 does not name a plain data block."},
        DamagedCase{"DataBlockNamingASavedClass", u32(2) + new_name(record_name) + u32(4) + "abcd",
                    [](io::IStream& in, Kept&) { in.read_pod_pointer(); },
                    "Data block 2 names the class 'class velko::test::Record'."},
        DamagedCase{"ReferenceIntoAnObjectThatFailed", lost_child,
                    [](io::IStream& in, Kept& kept) {
                        EXPECT_THROW(kept.keep(io::read_object<Node>(in)), io::Failure);
                        // clear lets the next read run after the caught failure.
                        in.clear();
                        // The failed read leaves the stream before "xyz"; skipping those 3 bytes
                        // brings it to the reference to key 3.
                        in.seek(3, seek_current);
                        kept.keep(io::read_object<Node>(in));
                    },
                    "Object 3 was lost with an object that failed to load."},
        DamagedCase{"NestedTooDeep", nested_nodes(1001),
                    [](io::IStream& in, Kept& kept) { kept.keep(io::read_object<Node>(in)); },
                    "Object 1002 is nested deeper than 1000 objects."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedObjects, NestingUpToTheLimitReads)
{
    MemBuf buffer;
    // 1000 levels, with the deepest key at 1001, is exactly the limit and reads whole; root owns
    // the chain through ~Node.
    fill(buffer, nested_nodes(1000));
    io::IStream in(&buffer);
    std::unique_ptr<Node> root(io::read_object<Node>(in));
    ASSERT_NE(root, nullptr);
    int depth = 0;
    for (const Node* node = root.get(); node; node = node->child)
        ++depth;
    EXPECT_EQ(depth, 1000);
    EXPECT_TRUE(in.good());
}

// ---------------------------------------------------------------------------------------------
// Lists of pairs of 4-byte values.

// Accepts the first limit bytes written and refuses the rest.
class LimitedBuf : public std::streambuf {
public:
    explicit LimitedBuf(std::size_t limit) : m_limit(limit) {}
    std::string data;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        // Once the limit is reached, overflow answers eof, which the stream takes as a failed
        // write.
        if (data.size() >= m_limit)
            return traits_type::eof();
        data += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // Takes at most the room left; a count short of n tells the stream that the write failed
        // partway.
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), m_limit - data.size());
        data.append(s, take);
        return static_cast<std::streamsize>(take);
    }

private:
    std::size_t m_limit;
};

// Not a pair: it is written and read through converters.
struct Turn {
    float angle = 0.0f;
    std::int32_t steps = 0;
};

TEST(PairVectors, WriteCountThenAZeroByteAndTwoValuesPerPair)
{
    MemBuf buffer;
    io::OStream out(&buffer);
    const std::vector<std::pair<std::int32_t, float>> pairs{{-1, 0.5f}, {7, 2.0f}};
    // Each list is a 4-byte count, then for each pair a zero byte and its two values.
    EXPECT_TRUE(io::write_pair_vector(out, pairs));
    const std::vector<Turn> turns{{1.5f, 3}};
    // The converter gives each Turn as the pair (angle, steps).
    EXPECT_TRUE(io::write_pair_vector(out, turns, [](const Turn& turn) { return std::pair{turn.angle, turn.steps}; }));
    const std::string expected = u32(2) + '\0' + i32(-1) + test_support::f32(0.5f) + '\0' + i32(7) +
                                 test_support::f32(2.0f) + u32(1) + '\0' + test_support::f32(1.5f) + i32(3);
    EXPECT_EQ(contents(buffer), expected);

    // Read back, the second list through its escaped count.
    MemBuf input;
    // The second pair carries the byte 7 in place of 0, and the second list has 0xFFFFFFFE before
    // its real count of 1.
    fill(input, u32(2) + '\0' + i32(-1) + test_support::f32(0.5f) + '\x07' + i32(7) + test_support::f32(2.0f) +
                    u32(0xFFFFFFFEu) + u32(1) + '\0' + test_support::f32(1.5f) + i32(3));
    io::IStream in(&input);
    // Starts with {9, 9}; afterwards it equals pairs, so reading replaces the old contents.
    std::vector<std::pair<std::int32_t, float>> read_pairs{{9, 9.0f}};
    EXPECT_TRUE(io::read_pair_vector(in, read_pairs));
    EXPECT_EQ(read_pairs, pairs);  // the version byte 7 is not checked
    std::vector<Turn> read_turns;
    const auto make_turn = [](float angle, std::int32_t steps) { return Turn{angle, steps}; };
    // The explicit template arguments give the stored value types, which make_turn turns into a
    // Turn.
    EXPECT_TRUE((io::read_pair_vector<float, std::int32_t>(in, read_turns, make_turn)));
    ASSERT_EQ(read_turns.size(), 1u);
    EXPECT_EQ(read_turns[0].angle, 1.5f);
    EXPECT_EQ(read_turns[0].steps, 3);
    EXPECT_TRUE(in.good());
}

TEST(PairVectors, WritingStopsAtTheFirstFailure)
{
    // Room for the count and one pair and a half.
    LimitedBuf buffer(4 + 9 + 5);
    io::OStream out(&buffer);
    // With exceptions off, write_pair_vector reports the failure by returning false.
    out.exceptions(0);
    const std::vector<std::pair<std::int32_t, std::int32_t>> pairs{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    EXPECT_FALSE(io::write_pair_vector(out, pairs));
    EXPECT_TRUE(out.fail());
    // 18 bytes: the count, the first pair, then the zero byte and first value of the second pair;
    // nothing follows the refused write.
    EXPECT_EQ(buffer.data, u32(4) + '\0' + i32(1) + i32(2) + '\0' + i32(3));
}

TEST(PairVectors, ACountTheStreamCannotHoldFailsBeforeAnyRoomIsMade)
{
    MemBuf input;
    // A count of 0x7FFFFFFF with only 9 bytes left must fail before any room is reserved.
    fill(input, u32(0x7FFFFFFFu) + '\0' + i32(1) + i32(2));
    io::IStream in(&input);
    in.exceptions(0);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs{{1, 1}};
    EXPECT_FALSE(io::read_pair_vector(in, pairs));
    EXPECT_TRUE(in.fail());
    // The old contents are cleared even though the read fails.
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(pairs.capacity(), 1u);  // nothing reserved beyond what it had
}

} } // namespace
