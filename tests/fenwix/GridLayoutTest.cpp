// Grid layout: tables read from layout files in a temporary folder, spots bound by cell name and
// laid out when the layout goes: column and row sizes, alignment and padding, merged cells, short
// rows, and files or names that are not there.
#include "fenwix/gui/GridLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "PointPrinters.h"
#include "base/Point2.h"
#include "fenwix/gui/Spots.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Point2;

// A spot of a size, parked at (-1, -1) so that a move shows.
struct Sized : fenwix::BasicSpot {
    Sized(int width, int height)
    {
        set_position(-1, -1);
        set_dimensions(width, height);
    }
};

class GridLayoutTest : public test_support::TempFolderTest {
protected:
    // A layout file holding the table under <layout><table position="...">.
    std::string table_file(const std::string& rows, const std::string& position = "100; 200")
    {
        const std::string path = work_path("layout" + std::to_string(m_count++) + ".xml");
        write_file(path, "<layout><table position=\"" + position + "\">" + rows + "</table></layout>");
        return path;
    }

    int m_count = 0;
};

TEST_F(GridLayoutTest, ColumnsTakeTheirSpotsWithPaddingAndACentredSpotSitsInItsContentBox)
{
    const std::string path =
        table_file("<row><cell cn=\"a\" padding=\"5\"/><cell cn=\"b\" padding=\"5\" align=\"hcenter\"/></row>");
    Sized a(100, 20);
    Sized b(60, 20);
    {
        fenwix::GridLayout layout(path, "layout/table");
        layout.bind_spot(&a, "a");
        layout.bind_spot(&b, "b");
        // Nothing moves before the layout goes.
        EXPECT_EQ(a.position(), (Point2<int>{-1, -1}));
    }
    // Columns 110 and 70 wide from x = 100; b's content box is exactly its width.
    EXPECT_EQ(a.position(), (Point2<int>{105, 205}));
    EXPECT_EQ(b.position(), (Point2<int>{215, 205}));
}

TEST_F(GridLayoutTest, AlignmentAndPaddingRowDefaultsAndCellOverrides)
{
    struct Case {
        const char* what;
        std::string row_attributes;
        std::string cell_attributes;
        Point2<int> want;
    };
    // Cell a (10 x 10) shares its row with a 10 x 40 spot and its column with a 50 x 10 one, so its
    // box is 50 x 40 at (100, 200) unless padding widens it.
    const Case cases[] = {
        {"left and top by default", "", "", {100, 200}},
        {"padding wins over padding_left", "", "padding_left=\"20\" padding=\"3\"", {103, 203}},
        // The row's padding reaches the tall cell too: the row is 48 high.
        {"the row's padding, the cell's own side", "padding=\"4\"", "padding_left=\"9\"", {109, 204}},
        {"right in a bottom row", "align=\"bottom\"", "align=\"right\"", {140, 230}},
        {"top in a centred row", "align=\"center\"", "align=\"top\"", {120, 200}},
        {"vcenter keeps the row's right", "align=\"right\"", "align=\"vcenter\"", {140, 215}},
        {"values are case-sensitive", "align=\"right\"", "align=\"Left\"", {140, 200}},
    };
    for (const Case& c : cases) {
        const std::string path = table_file("<r " + c.row_attributes + "><c cn=\"a\" " + c.cell_attributes +
                                            "/><c cn=\"tall\"/></r><r><c cn=\"wide\"/><c/></r>");
        Sized a(10, 10);
        Sized tall(10, 40);
        Sized wide(50, 10);
        {
            fenwix::GridLayout layout(path, "layout/table");
            layout.bind_spot(&a, "a");
            layout.bind_spot(&tall, "tall");
            layout.bind_spot(&wide, "wide");
        }
        EXPECT_EQ(a.position(), c.want) << c.what;
    }
}

TEST_F(GridLayoutTest, MergedCellsWidenAndHeightenTheColumnsAndRowsTheySpan)
{
    // m spans columns 0 and 1 of row 0; v spans rows 1 and 2 of column 0.
    const std::string path = table_file("<r><c cn=\"m\"/><c cn=\"m\"/></r>"
                                        "<r><c cn=\"v\"/><c cn=\"p\" align=\"right\"/></r>"
                                        "<r><c cn=\"v\"/><c cn=\"q\" align=\"bottom\"/></r>",
                                        "0;0");
    Sized m(300, 10);
    Sized v(100, 100);
    Sized p(50, 20);
    Sized q(20, 30);
    {
        fenwix::GridLayout layout(path, "layout/table");
        layout.bind_spot(&m, "m");
        layout.bind_spot(&v, "v");
        layout.bind_spot(&p, "p");
        layout.bind_spot(&q, "q");
    }
    // Columns 100 and 50 grow by ceil((300 - 150) / 2) = 75 each: edges at 175 and 300.
    EXPECT_EQ(m.position(), (Point2<int>{0, 0}));
    EXPECT_EQ(p.position(), (Point2<int>{250, 10}));
    // Rows 20 and 30 grow by ceil((100 - 50) / 2) = 25 each: edges at 10 + 45 and 10 + 100.
    EXPECT_EQ(v.position(), (Point2<int>{0, 10}));
    EXPECT_EQ(q.position(), (Point2<int>{175, 80}));
}

TEST_F(GridLayoutTest, ShortRowsAreFilledWithCellsThatMergeWithNothingAndLongRowsCut)
{
    // The unnamed cell of row 0 would merge down with an unnamed cell under it; the short row has
    // none there. Row 2's third cell is past the table.
    const std::string path = table_file("<r><c cn=\"a\"/><c align=\"bottom\"/></r>"
                                        "<r><c cn=\"d\"/></r>"
                                        "<r><c/><c/><c cn=\"extra\"/></r>",
                                        "0; 0");
    Sized a(10, 30);
    Sized unnamed(10, 10);
    Sized d(20, 20);
    Sized extra(5, 5);
    {
        fenwix::GridLayout layout(path, "layout/table");
        layout.bind_spot(&a, "a");
        layout.bind_spot(&unnamed, "");
        layout.bind_spot(&d, "d");
        layout.bind_spot(&extra, "extra");
    }
    EXPECT_EQ(a.position(), (Point2<int>{0, 0}));
    EXPECT_EQ(unnamed.position(), (Point2<int>{20, 20}));
    EXPECT_EQ(d.position(), (Point2<int>{0, 30}));
    EXPECT_EQ(extra.position(), (Point2<int>{-1, -1}));
}

TEST_F(GridLayoutTest, ThePositionNeedsExactlyTwoNumbers)
{
    struct Case {
        const char* position;
        Point2<int> want;
    };
    const Case cases[] = {{"20; 30", {20, 30}}, {"20 30", {20, 30}}, {"5;6;7", {0, 0}}, {"12", {0, 0}}, {"", {0, 0}}};
    for (const Case& c : cases) {
        const std::string path = table_file("<r><c cn=\"a\"/></r>", c.position);
        Sized a(10, 10);
        {
            fenwix::GridLayout layout(path, "layout/table");
            layout.bind_spot(&a, "a");
        }
        EXPECT_EQ(a.position(), c.want) << c.position;
    }
}

TEST_F(GridLayoutTest, BindingTwiceKeepsTheLastSpotAndUnknownNamesDoNothing)
{
    const std::string path = table_file("<r><c cn=\"a\"/></r>");
    Sized first(10, 10);
    Sized last(10, 10);
    Sized stranger(10, 10);
    {
        fenwix::GridLayout layout(path, "layout/table");
        layout.bind_spot(&first, "a");
        layout.bind_spot(&last, "a");
        layout.bind_spot(&stranger, "b");
    }
    EXPECT_EQ(first.position(), (Point2<int>{-1, -1}));
    EXPECT_EQ(last.position(), (Point2<int>{100, 200}));
    EXPECT_EQ(stranger.position(), (Point2<int>{-1, -1}));
}

TEST_F(GridLayoutTest, AMissingFileOrNodeMovesNothingAndDocumentsAreKeptForTheRun)
{
    const std::string missing = work_path("later.xml");
    Sized a(10, 10);
    {
        fenwix::GridLayout layout(missing, "layout/table");
        layout.bind_spot(&a, "a");
    }
    {
        fenwix::GridLayout layout(table_file("<r><c cn=\"a\"/></r>"), "layout/other");
        layout.bind_spot(&a, "a");
    }
    EXPECT_EQ(a.position(), (Point2<int>{-1, -1}));

    // The failed load stays: the file written afterwards is not read.
    write_file(missing, "<layout><table><r><c cn=\"a\"/></r></table></layout>");
    {
        fenwix::GridLayout layout(missing, "layout/table");
        layout.bind_spot(&a, "a");
    }
    EXPECT_EQ(a.position(), (Point2<int>{-1, -1}));
}

} } // namespace
