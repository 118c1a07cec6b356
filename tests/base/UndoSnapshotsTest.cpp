#include "base/UndoSnapshots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "base/ObjectStream.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using io::Stream;

class Caption : public io::Object {
public:
    void write(io::OStream& out) const override { out << text; }
    void read(io::IStream& in) override { in >> text; }
    std::string text;
};

Factory<Caption> s_caption_factory("class velko::test::UndoCaption");

// A small document: a list of points and a caption object.
class Sketch : public DocWithUndo {
public:
    Sketch() : caption(std::make_unique<Caption>()) {}

    std::vector<std::int32_t> points;
    std::unique_ptr<Caption> caption;

    // What the last snapshot stream looked like.
    int written_flags = -1;
    std::int32_t written_header = -1;
    bool written_registry2 = false;

    bool fail_writes = false;    // the stream fails after the points
    bool read_too_much = false;  // reads a field no snapshot holds
    bool refuse_reads = false;   // answers false

protected:
    void write_state(io::OStream& out) override
    {
        written_flags = out.flags();
        written_header = out.header_length();
        out << points;
        if (fail_writes)
            out.setstate(Stream::failbit);
        out << static_cast<const Caption*>(caption.get());
        written_registry2 = dynamic_cast<io::Registry2*>(out.registry()) != nullptr;
    }

    bool read_state(io::IStream& in) override
    {
        in >> points;
        Caption* read = nullptr;
        in >> read;
        caption.reset(read);
        if (read_too_much) {
            std::int32_t more = 0;
            in >> more;
        }
        return !refuse_reads;
    }
};

// Each edit is preceded by save_state, as the editor does.
void edit(Sketch& doc, std::int32_t point)
{
    doc.save_state();
    doc.points.push_back(point);
}

using Points = std::vector<std::int32_t>;

class UndoSnapshots : public test_support::FreshLogTest {
protected:
    std::size_t log_count(const std::string& line) const
    {
        const std::string text = log_text();
        std::size_t count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
};

TEST_F(UndoSnapshots, ThreeEditsThenThreeUndosReturnToTheOriginalAndRedoComesBack)
{
    Sketch doc;
    doc.caption->text = "start";
    edit(doc, 10);
    doc.caption->text = "moved";
    edit(doc, 20);
    edit(doc, 30);
    EXPECT_EQ(doc.snapshot_count(), 3u);
    EXPECT_EQ(doc.change_counter(), 3);
    EXPECT_TRUE(doc.can_undo());
    EXPECT_FALSE(doc.can_redo());

    // The first undo stores the present state first.
    doc.undo_state();
    EXPECT_EQ(doc.snapshot_count(), 4u);
    EXPECT_EQ(doc.points, (Points{10, 20}));
    EXPECT_EQ(doc.caption->text, "moved");
    EXPECT_EQ(doc.change_counter(), 2);
    EXPECT_TRUE(doc.can_redo());
    doc.undo_state();
    EXPECT_EQ(doc.points, (Points{10}));
    EXPECT_EQ(doc.caption->text, "moved");
    doc.undo_state();
    EXPECT_EQ(doc.points, Points{});
    EXPECT_EQ(doc.caption->text, "start");
    EXPECT_FALSE(doc.can_undo());
    EXPECT_TRUE(doc.can_redo());
    EXPECT_EQ(doc.change_counter(), 0);
    EXPECT_EQ(doc.snapshot_count(), 4u);

    // A snapshot reads back as often as it is asked for.
    doc.redo_state();
    EXPECT_EQ(doc.points, (Points{10}));
    doc.undo_state();
    EXPECT_EQ(doc.points, Points{});
    for (int i = 0; i < 3; ++i)
        doc.redo_state();
    EXPECT_EQ(doc.points, (Points{10, 20, 30}));
    EXPECT_EQ(doc.change_counter(), 3);
    EXPECT_FALSE(doc.can_redo());
    EXPECT_TRUE(doc.can_undo());

    EXPECT_EQ(log_count("[UndoBug] DocWithUndo::save_state()\n"), 4u) << log_text();
    EXPECT_EQ(log_count("[UndoBug] DocWithUndo::undo_state()\n"), 4u) << log_text();
}

TEST_F(UndoSnapshots, SnapshotsAreHeaderlessObjectStreamsInMemory)
{
    Sketch doc;
    doc.caption->text = "first";
    edit(doc, 1);
    EXPECT_EQ(doc.written_flags, Stream::default_flags);
    EXPECT_EQ(doc.written_header, 0);
    EXPECT_TRUE(doc.written_registry2);

    const Caption* before = doc.caption.get();
    doc.caption->text = "second";
    doc.undo_state();
    ASSERT_NE(doc.caption, nullptr);
    EXPECT_NE(doc.caption.get(), before);  // a new object, read from the snapshot
    EXPECT_EQ(doc.caption->text, "first");
    EXPECT_EQ(doc.points, Points{});
}

TEST_F(UndoSnapshots, EditAfterUndosDiscardsTheUndoneStates)
{
    struct Case {
        const char* what;
        std::int32_t marker;  // recorded when the document was stored
        std::int32_t expected_marker;
    };
    const Case cases[] = {
        {"the stored state was among the discarded ones", 3, -1},
        {"the stored state is still reachable", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sketch doc;
        edit(doc, 1);
        edit(doc, 2);
        edit(doc, 3);
        doc.set_saved_marker(c.marker);
        doc.undo_state();
        doc.undo_state();
        EXPECT_EQ(doc.change_counter(), 1);
        EXPECT_EQ(doc.points, (Points{1}));

        edit(doc, 4);
        EXPECT_FALSE(doc.can_redo());
        EXPECT_EQ(doc.snapshot_count(), 2u);
        EXPECT_EQ(doc.change_counter(), 2);
        EXPECT_EQ(doc.saved_marker(), c.expected_marker);

        doc.undo_state();
        EXPECT_EQ(doc.points, (Points{1}));
        doc.redo_state();
        EXPECT_EQ(doc.points, (Points{1, 4}));
        doc.undo_state();
        doc.undo_state();
        EXPECT_EQ(doc.points, Points{});
        EXPECT_FALSE(doc.can_undo());
    }
}

TEST_F(UndoSnapshots, AtMost1000SnapshotsAreKept)
{
    Sketch doc;
    for (std::int32_t i = 0; i < 1001; ++i)
        edit(doc, i);
    EXPECT_EQ(doc.snapshot_count(), 1000u);

    int undos = 0;
    while (doc.can_undo()) {
        doc.undo_state();
        ++undos;
    }
    EXPECT_EQ(doc.snapshot_count(), 1000u);
    // The oldest states are gone: the first undo stored the present state as well, which pushed
    // one more out, so the earliest state left is the one after two edits.
    EXPECT_EQ(undos, 999);
    EXPECT_EQ(doc.points, (Points{0, 1}));
}

TEST_F(UndoSnapshots, InsideAGroupOnlyTheFirstSaveTakesEffect)
{
    Sketch doc;
    edit(doc, 1);
    doc.set_group_depth(1);
    doc.set_state_taken(false);
    edit(doc, 2);
    edit(doc, 3);
    edit(doc, 4);
    EXPECT_EQ(doc.snapshot_count(), 2u);
    EXPECT_EQ(doc.change_counter(), 2);
    EXPECT_TRUE(doc.state_taken());

    // Undo inside the group: the present state is stored all the same, so that redo comes back.
    doc.undo_state();
    EXPECT_EQ(doc.points, (Points{1}));
    EXPECT_EQ(doc.snapshot_count(), 3u);
    doc.redo_state();
    EXPECT_EQ(doc.points, (Points{1, 2, 3, 4}));

    doc.set_group_depth(0);
    doc.undo_state();
    doc.undo_state();
    EXPECT_EQ(doc.points, Points{});
    EXPECT_FALSE(doc.can_undo());
}

TEST_F(UndoSnapshots, GroupWhoseStateWasTakenAlreadySavesNothing)
{
    Sketch doc;
    edit(doc, 1);  // sets the taken flag
    doc.set_group_depth(1);
    edit(doc, 2);
    EXPECT_EQ(doc.snapshot_count(), 1u);
    EXPECT_EQ(doc.change_counter(), 1);
    // With a single snapshot and the present state in none, undo still finds its way back.
    ASSERT_TRUE(doc.can_undo());
    doc.undo_state();
    EXPECT_EQ(doc.points, Points{});
    doc.redo_state();
    EXPECT_EQ(doc.points, (Points{1, 2}));
}

TEST_F(UndoSnapshots, NothingToUndoOrRedoChangesNothing)
{
    Sketch doc;
    EXPECT_FALSE(doc.can_undo());
    EXPECT_FALSE(doc.can_redo());
    doc.undo_state();
    doc.redo_state();
    EXPECT_EQ(doc.snapshot_count(), 0u);
    EXPECT_EQ(doc.change_counter(), 0);

    edit(doc, 5);
    EXPECT_FALSE(doc.can_redo());
    doc.redo_state();
    EXPECT_EQ(doc.points, (Points{5}));
    EXPECT_EQ(doc.change_counter(), 1);
    EXPECT_EQ(doc.snapshot_count(), 1u);
}

TEST_F(UndoSnapshots, StreamFailuresRaiseOutOfTheSteps)
{
    Sketch doc;
    edit(doc, 1);

    // A failing write stores nothing and counts nothing.
    doc.fail_writes = true;
    EXPECT_THROW(doc.save_state(), io::Failure);
    EXPECT_EQ(doc.snapshot_count(), 1u);
    EXPECT_EQ(doc.change_counter(), 1);
    doc.fail_writes = false;
    edit(doc, 2);
    EXPECT_EQ(doc.snapshot_count(), 2u);

    // A read beyond the snapshot's end.
    doc.read_too_much = true;
    EXPECT_THROW(doc.undo_state(), io::Failure);
    doc.read_too_much = false;

    // A document that cannot take its state back is logged.
    doc.refuse_reads = true;
    doc.undo_state();
    EXPECT_NE(log_text().find("[UndoBug] warning: "), std::string::npos) << log_text();
}

} } // namespace
