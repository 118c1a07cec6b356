#include "fenwix/gui/GridLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "base/Encoding.h"
#include "fenwix/IntList.h"
#include "base/XmlNodeReader.h"
#include "fenwix/gui/Spots.h"

namespace velko::fenwix {

namespace {

// Edges and sizes are summed in 64 bits and kept in the int32 range.
std::int32_t saturated(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// 0 left / top, 1 centre, 2 right / bottom.
struct CellFormat {
    std::int32_t horizontal = 0;
    std::int32_t vertical = 0;
    std::int32_t padding_left = 0;
    std::int32_t padding_right = 0;
    std::int32_t padding_top = 0;
    std::int32_t padding_bottom = 0;
};

// The element's own attributes over the format it inherits; unknown alignments change nothing.
void read_cell_format(const xml::Node& node, CellFormat& format)
{
    if (const xml::Attribute* align = node.attribute("align")) {
        const std::u16string& value = align->value();
        if (value == u"left")
            format.horizontal = 0;
        else if (value == u"right")
            format.horizontal = 2;
        else if (value == u"hcenter")
            format.horizontal = 1;
        else if (value == u"top")
            format.vertical = 0;
        else if (value == u"bottom")
            format.vertical = 2;
        else if (value == u"vcenter")
            format.vertical = 1;
        else if (value == u"center")
            format.horizontal = format.vertical = 1;
    }
    const auto read = [&node](const char* name, std::int32_t& out) {
        if (const xml::Attribute* attribute = node.attribute(name))
            out = attribute->int_value();
    };
    read("padding_left", format.padding_left);
    read("padding_right", format.padding_right);
    read("padding_top", format.padding_top);
    read("padding_bottom", format.padding_bottom);
    // After the single sides, so it wins over them.
    if (const xml::Attribute* padding = node.attribute("padding")) {
        const std::int32_t all = padding->int_value();
        format.padding_left = format.padding_right = format.padding_top = format.padding_bottom = all;
    }
}

std::string read_cell_name(const xml::Node& node)
{
    const xml::Attribute* name = node.attribute("cn");
    return name ? utf16_to_cp1251(name->value()) : std::string();
}

} // namespace

namespace {

std::map<std::string, std::unique_ptr<xml::XmlNodeReader>>& layout_documents()
{
    static std::map<std::string, std::unique_ptr<xml::XmlNodeReader>> documents;
    return documents;
}

} // namespace

const xml::XmlNodeReader& layout_document(const std::string& path)
{
    std::unique_ptr<xml::XmlNodeReader>& document = layout_documents()[path];
    if (!document)
        document = std::make_unique<xml::XmlNodeReader>(path);
    return *document;
}

void forget_layout_documents()
{
    layout_documents().clear();
}

struct GridLayout::Cell {
    std::string name;
    CellFormat format;
    // Shared along columns (left, right) and rows (top, bottom); absolute coordinates.
    std::shared_ptr<std::int32_t> left;
    std::shared_ptr<std::int32_t> top;
    std::shared_ptr<std::int32_t> right;
    std::shared_ptr<std::int32_t> bottom;
    BasicSpot* spot = nullptr;  // not owned
    // For a merge origin the last cell of its block in its row and in its column; else the cell.
    Cell* span_end_column = this;
    Cell* span_end_row = this;
    // The top-left cell of the block the cell belongs to.
    Cell* origin = this;
    std::int32_t column_span = 1;
    std::int32_t row_span = 1;
    // Its place in the table.
    std::size_t row = 0;
    std::size_t column = 0;
    // Added to a row shorter than the first: merges with nothing.
    bool filler = false;
};

struct GridLayout::Table {
    std::vector<std::vector<std::shared_ptr<Cell>>> rows;
    std::map<std::string, Cell*> names;
    std::int32_t x = 0;
    std::int32_t y = 0;

    std::size_t column_count() const { return rows.empty() ? 0 : rows.front().size(); }
    Cell& at(std::size_t row, std::size_t column) const { return *rows[row][column]; }
};

GridLayout::GridLayout(const std::string& file_path, const std::string& node_path)
    : m_table(std::make_unique<Table>())
{
    Table& table = *m_table;
    const xml::NodePtr node = layout_document(file_path).node(node_path);
    if (!node)
        return;
    if (const xml::Attribute* position = node->attribute("position")) {
        const std::vector<std::int32_t> numbers = parse_int_list(utf16_to_cp1251(position->value()));
        if (numbers.size() == 2) {
            table.x = numbers[0];
            table.y = numbers[1];
        }
    }

    for (const xml::NodePtr& row_node : node->children()) {
        CellFormat row_format;
        read_cell_format(*row_node, row_format);
        const bool first = table.rows.empty();
        std::vector<std::shared_ptr<Cell>> row;
        for (const xml::NodePtr& cell_node : row_node->children()) {
            // Cells past the first row's count are not part of the table.
            if (!first && row.size() == table.column_count())
                break;
            auto cell = std::make_shared<Cell>();
            cell->format = row_format;
            read_cell_format(*cell_node, cell->format);
            cell->name = read_cell_name(*cell_node);
            row.push_back(std::move(cell));
        }
        // A short row is filled up with empty unnamed cells in the row's format.
        while (!first && row.size() < table.column_count()) {
            auto cell = std::make_shared<Cell>();
            cell->format = row_format;
            cell->filler = true;
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }

    // Edges: column c runs from column edge c to c + 1, row r from row edge r to r + 1, so each
    // column's left edge is its left neighbour's right edge and each row's top the previous bottom.
    const std::size_t columns = table.column_count();
    if (columns == 0)
        return;
    std::vector<std::shared_ptr<std::int32_t>> column_edges;
    for (std::size_t c = 0; c <= columns; ++c)
        column_edges.push_back(std::make_shared<std::int32_t>(table.x));
    std::vector<std::shared_ptr<std::int32_t>> row_edges;
    for (std::size_t r = 0; r <= table.rows.size(); ++r)
        row_edges.push_back(std::make_shared<std::int32_t>(table.y));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            Cell& cell = table.at(r, c);
            cell.row = r;
            cell.column = c;
            cell.left = column_edges[c];
            cell.right = column_edges[c + 1];
            cell.top = row_edges[r];
            cell.bottom = row_edges[r + 1];
        }
    }

    // Merged blocks: the first cell of a name, row by row, starts a block over the cells of that
    // name right of it in its row and below it in its column.
    const auto same = [](const Cell& origin, const Cell& other) {
        return !other.filler && other.name == origin.name;
    };
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            Cell& cell = table.at(r, c);
            if (cell.filler || table.names.count(cell.name) != 0)
                continue;
            std::size_t last_column = c;
            while (last_column + 1 < columns && same(cell, table.at(r, last_column + 1)))
                ++last_column;
            std::size_t last_row = r;
            while (last_row + 1 < table.rows.size() && same(cell, table.at(last_row + 1, c)))
                ++last_row;
            cell.span_end_column = &table.at(r, last_column);
            cell.span_end_row = &table.at(last_row, c);
            const auto column_span = static_cast<std::int32_t>(last_column - c + 1);
            const auto row_span = static_cast<std::int32_t>(last_row - r + 1);
            for (std::size_t br = r; br <= last_row; ++br) {
                for (std::size_t bc = c; bc <= last_column; ++bc) {
                    Cell& member = table.at(br, bc);
                    member.origin = &cell;
                    member.column_span = column_span;
                    member.row_span = row_span;
                }
            }
            table.names.emplace(cell.name, &cell);
        }
    }
}

GridLayout::~GridLayout()
{
    layout();
}

void GridLayout::bind_spot(BasicSpot* spot, const std::string& cell_name)
{
    const auto found = m_table->names.find(cell_name);
    if (found != m_table->names.end())
        found->second->spot = spot;
}

void GridLayout::layout()
{
    const Table& table = *m_table;
    const std::size_t columns = table.column_count();
    if (table.rows.empty() || columns == 0)
        return;
    const auto spot_size = [](const Cell& cell) {
        return cell.spot ? cell.spot->dimensions() : math::Dimensions2<int>{0, 0};
    };

    // Rows stack down from the table's top: each is as high as its tallest cell with padding,
    // cells that span rows below aside.
    for (const auto& row : table.rows) {
        std::int64_t height = 0;
        for (const auto& cell : row) {
            if (cell->span_end_row == cell.get()) {
                height = std::max<std::int64_t>(height, std::int64_t(spot_size(*cell).height) +
                                                            cell->format.padding_top + cell->format.padding_bottom);
            }
        }
        *row.front()->bottom = saturated(*row.front()->top + height);
    }
    // Columns likewise from the left.
    for (std::size_t c = 0; c < columns; ++c) {
        std::int64_t width = 0;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const Cell& cell = table.at(r, c);
            if (cell.span_end_column == &cell) {
                width = std::max<std::int64_t>(width, std::int64_t(spot_size(cell).width) +
                                                          cell.format.padding_left + cell.format.padding_right);
            }
        }
        *table.at(0, c).right = saturated(*table.at(0, c).left + width);
    }

    // Merged blocks whose spot does not fit widen (heighten) their columns (rows) evenly.
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell& cell = table.at(r, c);
            const Cell& origin = *cell.origin;
            if (!origin.spot)
                continue;
            const math::Dimensions2<int> size = origin.spot->dimensions();
            const std::int64_t span_width = std::int64_t(*origin.span_end_column->right) - *origin.left;
            if (size.width > span_width) {
                const auto d = static_cast<std::int64_t>(
                    std::ceil(static_cast<double>(size.width - span_width) / cell.column_span));
                std::int64_t k = 1;
                for (std::size_t column = c; column <= cell.span_end_column->column; ++column, ++k) {
                    std::int32_t& edge = *table.at(r, column).right;
                    edge = saturated(edge + k * d);
                }
            }
            const std::int64_t span_height = std::int64_t(*origin.span_end_row->bottom) - *origin.top;
            if (size.height > span_height) {
                const auto d = static_cast<std::int64_t>(
                    std::ceil(static_cast<double>(size.height - span_height) / cell.row_span));
                std::int64_t k = 1;
                for (std::size_t row = r; row <= cell.span_end_row->row; ++row, ++k) {
                    std::int32_t& edge = *table.at(row, c).bottom;
                    edge = saturated(edge + k * d);
                }
            }
        }
    }

    // Every bound spot to its aligned place inside its block less the padding.
    for (const auto& row : table.rows) {
        for (const auto& cell : row) {
            if (!cell->spot)
                continue;
            const CellFormat& format = cell->format;
            const std::int64_t left = std::int64_t(*cell->left) + format.padding_left;
            const std::int64_t right = std::int64_t(*cell->span_end_column->right) - format.padding_right;
            const std::int64_t top = std::int64_t(*cell->top) + format.padding_top;
            const std::int64_t bottom = std::int64_t(*cell->span_end_row->bottom) - format.padding_bottom;
            const math::Dimensions2<int> size = cell->spot->dimensions();
            std::int64_t x = left;
            if (format.horizontal == 2)
                x = right - size.width;
            else if (format.horizontal == 1)
                x = (right - left) / 2 - size.width / 2 + left;
            std::int64_t y = top;
            if (format.vertical == 2)
                y = bottom - size.height;
            else if (format.vertical == 1)
                y = (bottom - top) / 2 - size.height / 2 + top;
            cell->spot->set_position(saturated(x), saturated(y));
        }
    }
}

} // namespace velko::fenwix
