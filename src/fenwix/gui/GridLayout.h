#pragma once
// A small table layout for spots, described in XML: the table element's children are rows, their
// children cells; rows give their cells' defaults ("align", "padding_left" ... "padding_bottom",
// "padding"), cells override them and carry a name ("cn"). Neighbouring cells of one name merge
// into one cell over several columns or rows. Code creates a GridLayout for a file and a node path,
// binds spots to cells by name, and the table is laid out once when the GridLayout goes: rows and
// columns take the size of their spots plus padding, merged cells widen the columns and rows they
// span when their spot does not fit, and every bound spot is moved to its aligned place.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

namespace velko::fenwix {

class BasicSpot;

namespace xml {
class XmlNodeReader;
}

// The document of a layout file: loaded by the first call for a path and kept for the rest of the
// program under the path as given; a file that fails to load stays an empty document.
const xml::XmlNodeReader& layout_document(const std::string& path);
// Drops the kept documents, so that the next call reads its file again (for the fuzz target, whose
// inputs all come through one path).
void forget_layout_documents();

class GridLayout {
public:
    // A missing file or node gives an empty table, which lays out nothing.
    GridLayout(const std::string& file_path, const std::string& node_path);
    // Lays the table out; the spots are not owned.
    ~GridLayout();
    GridLayout(const GridLayout&) = delete;
    GridLayout& operator=(const GridLayout&) = delete;

    // The cell of that name (the merged block's top-left cell) holds the spot, replacing an earlier
    // one; an unknown name does nothing.
    void bind_spot(BasicSpot* spot, const std::string& cell_name);

private:
    struct Cell;
    struct Table;

    void layout();

    std::unique_ptr<Table> m_table;
};

} // namespace velko::fenwix
