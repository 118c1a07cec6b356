#include "platform/DebugInfo.h"

#include <cxxabi.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <sys/utsname.h>

#include <cstdlib>

namespace platform {

namespace {

const Dwfl_Callbacks k_callbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    nullptr,
};

std::string demangled(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !text)
        return name;
    std::string result = text;
    std::free(text);
    return result;
}

// The line record of the address, found by walking the module's compilation units: the ranges
// table (.debug_aranges) that dwfl_module_getsrc starts from is optional, and clang writes none.
// Its address is made the process's, as dwfl_lineinfo gives it.
const char* line_from_units(Dwfl_Module* module, Dwarf_Addr address, Dwarf_Addr& line_address, int& number)
{
    Dwarf_Addr bias = 0;
    for (Dwarf_Die* unit = dwfl_module_nextcu(module, nullptr, &bias); unit;
         unit = dwfl_module_nextcu(module, unit, &bias)) {
        if (address < bias || dwarf_haspc(unit, address - bias) != 1)
            continue;
        Dwarf_Line* line = dwarf_getsrc_die(unit, address - bias);
        Dwarf_Addr unbiased = 0;
        if (!line || dwarf_lineaddr(line, &unbiased) != 0 || dwarf_lineno(line, &number) != 0)
            return nullptr;
        line_address = unbiased + bias;
        return dwarf_linesrc(line, nullptr, nullptr);
    }
    return nullptr;
}

} // namespace

struct ProcessDebugInfo::State {
    Dwfl* dwfl = nullptr;
};

ProcessDebugInfo::ProcessDebugInfo(int process_id) : m_state(std::make_unique<State>())
{
    Dwfl* dwfl = dwfl_begin(&k_callbacks);
    if (!dwfl)
        return;
    if (dwfl_linux_proc_report(dwfl, process_id) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
        dwfl_end(dwfl);
        return;
    }
    m_state->dwfl = dwfl;
}

ProcessDebugInfo::~ProcessDebugInfo()
{
    if (m_state->dwfl)
        dwfl_end(m_state->dwfl);
}

bool ProcessDebugInfo::ok() const
{
    return m_state->dwfl != nullptr;
}

bool ProcessDebugInfo::resolve(std::uint64_t address, bool return_address, SourceLocation& where)
{
    where = SourceLocation{};
    if (!m_state->dwfl || address == 0)
        return false;
    const Dwarf_Addr looked_up = return_address ? address - 1 : address;
    Dwfl_Module* module = dwfl_addrmodule(m_state->dwfl, looked_up);
    if (!module)
        return false;

    GElf_Off offset = 0;
    GElf_Sym symbol{};
    if (const char* name = dwfl_module_addrinfo(module, looked_up, &offset, &symbol, nullptr, nullptr, nullptr);
        name && *name) {
        where.function = demangled(name);
        where.function_offset = offset + (address - looked_up);
    }

    Dwarf_Addr line_address = 0;
    int number = 0;
    const char* file = nullptr;
    if (Dwfl_Line* line = dwfl_module_getsrc(module, looked_up))
        file = dwfl_lineinfo(line, &line_address, &number, nullptr, nullptr, nullptr);
    else
        file = line_from_units(module, looked_up, line_address, number);
    if (file && *file && line_address <= address) {
        where.file = file;
        where.line = number;
        where.line_offset = address - line_address;
    }
    return true;
}

std::string system_version_text()
{
    utsname names{};
    if (::uname(&names) != 0)
        return std::string();
    return std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
}

} // namespace platform
