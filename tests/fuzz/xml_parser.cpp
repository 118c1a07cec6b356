// The XML parser over one file, read as the data files are (unmarked text byte by byte) and as the
// UTF-8 files are; every item is taken until the end or the first error.
#include "FuzzTarget.h"
#include "base/XMLParser.h"

namespace {

bool parse(const std::string& path, bool unmarked_is_utf8)
{
    Zest::XMLParser parser;
    if (!parser.OpenFile(path, unmarked_is_utf8))
        fuzz::finding("an existing file did not open");
    Zest::XMLItem item;
    while (parser.NextItem(&item)) {
    }
    if (parser.HasFailed()) {
        fuzz::check(!parser.GetErrorText().empty(), "a failure without an error text");
        return false;
    }
    return true;
}

fuzz::Outcome read_xml(fuzz::Input input)
{
    const std::string path = fuzz::write_file("input.xml", input.view());
    const bool bytes = parse(path, false);
    const bool utf8 = parse(path, true);
    return bytes && utf8 ? fuzz::Outcome::read : fuzz::Outcome::refused;
}


std::string utf16(std::string_view ascii)
{
    std::string bytes = "\xff\xfe";
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    return {fuzz::file_seed("language_id.xml", from.demo + "data/language_id.xml"),
            fuzz::file_seed("publisher.xml", from.demo + "data/publisher.xml"),
            {"utf8.xml", "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- note -->\n<a x=\"\xd0\x96&amp;&#1046;\">t\xc3\xa9xt<b/></a>\n"},
            {"utf16.xml", utf16("<?xml version=\"1.0\"?><a x=\"1\"><b y='2'>text</b></a>")}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_xml)
SEEKSCAPE_FUZZ_SEEDS(seeds)
