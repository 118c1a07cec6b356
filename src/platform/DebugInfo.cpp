/*
 * Turns code addresses into function, file and line through libdwfl, either for the running
 * process (ProcessDebugInfo) or for a crashed thread (describe_crashed_frames). The crash path
 * loads modules from the thread's saved maps text, unwinds from its saved registers, reading
 * memory through CrashedMemory (saved blocks, then /proc/<pid>/mem), and matches unwound frames to
 * the kept addresses. For each matched frame it evaluates simple DWARF location expressions for
 * the parameters, names their types from the debugging information and formats their values as
 * text.
 */
#include "platform/DebugInfo.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// ELF files are located as libdwfl does for a Linux process, and their debugging information
// through its standard search.
const Dwfl_Callbacks k_callbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    nullptr,
};

std::string demangled(const char* name)
{
    int status = 0;
    // __cxa_demangle answers a malloc'd buffer and status 0 on success; any failure, such as a
    // plain C symbol that is not mangled, leaves the name as given.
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
        // bias is the module's load offset and DWARF addresses are unbiased, so the address is
        // reduced by it; an address below the bias cannot lie in the module.
        if (address < bias || dwarf_haspc(unit, address - bias) != 1)
            continue;
        Dwarf_Line* line = dwarf_getsrc_die(unit, address - bias);
        Dwarf_Addr unbiased = 0;
        if (!line || dwarf_lineaddr(line, &unbiased) != 0 || dwarf_lineno(line, &number) != 0)
            return nullptr;
        // The record's address is rebiased so the caller can subtract it from the process address.
        line_address = unbiased + bias;
        return dwarf_linesrc(line, nullptr, nullptr);
    }
    return nullptr;
}

} // namespace

struct ProcessDebugInfo::State {
    Dwfl* dwfl = nullptr;
};

// Reports every module mapped into process_id; on any failure the handle is ended and ok() stays
// false, so resolve answers false for everything.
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
    // Address 0 is taken as no address at all.
    if (!m_state->dwfl || address == 0)
        return false;
    // A return address points past the call, possibly into the next line or function, so one byte
    // back lands in the call itself: a 5-byte call at 0x1000 returns to 0x1005 and 0x1004 is
    // looked up.
    const Dwarf_Addr looked_up = return_address ? address - 1 : address;
    Dwfl_Module* module = dwfl_addrmodule(m_state->dwfl, looked_up);
    if (!module)
        return false;

    GElf_Off offset = 0;
    GElf_Sym symbol{};
    // function_offset adds the stepped-back byte again, so it is measured from the given address:
    // return address 0x1005 in a function at 0x1000 gives 5.
    if (const char* name = dwfl_module_addrinfo(module, looked_up, &offset, &symbol, nullptr, nullptr, nullptr);
        name && *name) {
        where.function = demangled(name);
        where.function_offset = offset + (address - looked_up);
    }

    Dwarf_Addr line_address = 0;
    int number = 0;
    const char* file = nullptr;
    // dwfl_module_getsrc depends on the ranges table; when it finds nothing the compilation units
    // are walked instead.
    if (Dwfl_Line* line = dwfl_module_getsrc(module, looked_up))
        file = dwfl_lineinfo(line, &line_address, &number, nullptr, nullptr, nullptr);
    else
        file = line_from_units(module, looked_up, line_address, number);
    // A line is kept only if it starts at or before the address, so line_offset never wraps.
    if (file && *file && line_address <= address) {
        where.file = file;
        where.line = number;
        where.line_offset = address - line_address;
    }
    // True once the module is known, even when neither a symbol nor a line was found.
    return true;
}

// ---- A crashed thread's frames ----

namespace {

// The memory of the crashed thread: what its dump keeps, then the living process's own.
class CrashedMemory {
public:
    explicit CrashedMemory(const CrashedThread& thread) : m_thread(thread)
    {
        if (thread.process_id > 0) {
            // A process id of 0 or less means no living process, and reads are served by the saved
            // blocks alone.
            const std::string path = "/proc/" + std::to_string(thread.process_id) + "/mem";
            m_process = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    ~CrashedMemory()
    {
        if (m_process >= 0)
            ::close(m_process);
    }
    CrashedMemory(const CrashedMemory&) = delete;
    CrashedMemory& operator=(const CrashedMemory&) = delete;

    bool read(std::uint64_t address, void* out, std::size_t size) const
    {
        // Saved blocks come first; the test avoids overflow by checking that size fits the block
        // and the start leaves room for it: a 64-byte block at 0x1000 serves an 8-byte read at
        // 0x1038 (offset 56 <= 56) but not at 0x1039.
        for (const CrashedThread::Memory& block : m_thread.memory) {
            if (address >= block.address && size <= block.bytes.size() &&
                address - block.address <= block.bytes.size() - size) {
                std::memcpy(out, block.bytes.data() + (address - block.address), size);
                return true;
            }
        }
        constexpr auto k_last = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
        // pread takes a signed file offset equal to the address, so a range ending past off_t's
        // maximum is refused; only a read of the full size succeeds.
        if (m_process < 0 || address > k_last - size)
            return false;
        return ::pread(m_process, out, size, static_cast<off_t>(address)) == static_cast<ssize_t>(size);
    }

private:
    const CrashedThread& m_thread;
    int m_process = -1;
};

// The DWARF registers a frame's description reads, from the machine context's order.
#if defined(__x86_64__)
constexpr int k_dwarf_registers = 17;  // rax, rdx, rcx, rbx, rsi, rdi, rbp, rsp, r8..r15, the return address
// Entry i tells where DWARF register i's value sits in the thread's saved register list.
constexpr int k_context_index[k_dwarf_registers] = {13, 12, 14, 11, 9, 8, 10, 15, 0, 1, 2, 3, 4, 5, 6, 7, 16};
constexpr int k_context_registers = 17;
#elif defined(__aarch64__)
constexpr int k_dwarf_registers = 32;  // x0..x30, sp; the pc is set apart
// The saved list must be at least this long before unwinding is tried; on aarch64 its entry 32 is
// the pc.
constexpr int k_context_registers = 33;
#else
constexpr int k_dwarf_registers = 0;
constexpr int k_context_registers = 1;
#endif

// One unwound frame: its pc and the DWARF registers libdwfl recovered; known marks the real
// values, since an unrecovered register is left 0.
struct FrameRegisters {
    Dwarf_Addr pc = 0;
    bool activation = false;  // the pc is the faulting instruction, not a return address
    std::uint64_t value[k_dwarf_registers > 0 ? k_dwarf_registers : 1] = {};
    bool known[k_dwarf_registers > 0 ? k_dwarf_registers : 1] = {};
};

// The argument every unwind callback receives: the thread unwound, its memory, and the frames
// collected innermost first.
struct Unwinding {
    const CrashedThread* thread = nullptr;
    const CrashedMemory* memory = nullptr;
    std::vector<FrameRegisters> frames;
};

// libdwfl asks for threads one at a time; the first call reports the single crashed thread and
// stores the state as its argument, the next (thread_arg already set) returns 0 to end the list.
// An id of 0 is reported as 1, since 0 would end the list.
pid_t unwind_next_thread(Dwfl*, void* arg, void** thread_arg)
{
    if (*thread_arg)
        return 0;
    *thread_arg = arg;
    const auto* unwinding = static_cast<Unwinding*>(arg);
    return unwinding->thread->thread_id ? static_cast<pid_t>(unwinding->thread->thread_id) : 1;
}

// Every word the unwinder reads, stack or not, comes from the saved blocks or the living process.
bool unwind_memory_read(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* arg)
{
    return static_cast<Unwinding*>(arg)->memory->read(address, result, sizeof *result);
}

bool unwind_initial_registers(Dwfl_Thread* thread, void* arg)
{
    const auto* unwinding = static_cast<Unwinding*>(arg);
    const std::vector<std::uint64_t>& context = unwinding->thread->registers;
    // Without enough saved registers, or on an architecture with no mapping, no starting state is
    // given and no frames are unwound.
    if (k_dwarf_registers == 0 || context.size() < static_cast<std::size_t>(k_context_registers))
        return false;
    Dwarf_Word registers[k_dwarf_registers > 0 ? k_dwarf_registers : 1];
#if defined(__x86_64__)
    for (int i = 0; i < k_dwarf_registers; ++i)
        registers[i] = context[static_cast<std::size_t>(k_context_index[i])];
    return dwfl_thread_state_registers(thread, 0, k_dwarf_registers, registers);
#elif defined(__aarch64__)
    for (int i = 0; i < k_dwarf_registers; ++i)
        registers[i] = context[static_cast<std::size_t>(i)];
    if (!dwfl_thread_state_registers(thread, 0, k_dwarf_registers, registers))
        return false;
    // aarch64 DWARF numbering has no pc register, so the saved pc is set on its own.
    dwfl_thread_state_register_pc(thread, context[32]);
    return true;
#else
    (void)thread;
    (void)registers;
    return false;
#endif
}

int unwind_frame(Dwfl_Frame* frame, void* arg)
{
    auto* unwinding = static_cast<Unwinding*>(arg);
    FrameRegisters registers;
    // activation is true when the pc is the faulting instruction itself, which decides later
    // whether lookups step back one byte.
    if (!dwfl_frame_pc(frame, &registers.pc, &registers.activation))
        return DWARF_CB_ABORT;
    for (int i = 0; i < k_dwarf_registers; ++i) {
        Dwarf_Word value = 0;
        registers.known[i] = dwfl_frame_reg(frame, static_cast<unsigned>(i), &value) == 0;
        registers.value[i] = value;
    }
    unwinding->frames.push_back(registers);
    // The walk stops 16 frames past the kept frame count, bounding it on a corrupt stack while
    // leaving slack for the matching: 20 kept frames stop after the 37th unwound one.
    return unwinding->frames.size() > unwinding->thread->frames.size() + 16 ? DWARF_CB_ABORT : DWARF_CB_OK;
}

// ---- locations ----

// Where a value lies: in memory at address, or held whole (a register, a computed value).
struct Place {
    // Unknown when the expression could not be worked out; in_memory chooses address over value.
    bool known = false;
    bool in_memory = false;
    std::uint64_t address = 0;
    std::uint64_t value = 0;
};

// What a location expression may refer to besides registers.
struct FrameBases {
    // A base is usable only when its has_ flag is set; a frame base is often itself given relative
    // to the CFA.
    bool has_frame_base = false;
    std::uint64_t frame_base = 0;
    bool has_cfa = false;
    std::uint64_t cfa = 0;
};

// A register beyond the mapped set, or not recovered for this frame, is unknown, and any location
// using it fails.
bool register_value(const FrameRegisters& registers, std::uint64_t number, std::uint64_t& value)
{
    if (number >= static_cast<std::uint64_t>(k_dwarf_registers) || !registers.known[number])
        return false;
    value = registers.value[number];
    return true;
}

// Evaluates the simple expressions: a register; a register's, the frame base's or the frame's
// canonical address plus an offset (a place in memory); constants and DW_OP_stack_value (a value).
// Anything else (pieces, dereferences, entry values) is not worked out.
Place evaluate(const Dwarf_Op* ops, std::size_t count, const FrameRegisters& registers, const FrameBases& bases)
{
    Place place;
    // Eight entries suffice for the operations handled; a push past them fails the whole
    // evaluation.
    std::uint64_t stack[8];
    std::size_t depth = 0;
    auto push = [&](std::uint64_t value) {
        if (depth == sizeof stack / sizeof stack[0])
            return false;
        stack[depth++] = value;
        return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const Dwarf_Op& op = ops[i];
        const std::uint8_t atom = op.atom;
        std::uint64_t value = 0;
        // A bare register names the value itself, not memory, and must be the only operation.
        if ((atom >= DW_OP_reg0 && atom <= DW_OP_reg31) || atom == DW_OP_regx) {
            const std::uint64_t number = atom == DW_OP_regx ? op.number : atom - DW_OP_reg0;
            if (count != 1 || !register_value(registers, number, value))
                return Place{};
            place.known = true;
            place.value = value;
            return place;
        }
        if ((atom >= DW_OP_breg0 && atom <= DW_OP_breg31) || atom == DW_OP_bregx) {
            const std::uint64_t number = atom == DW_OP_bregx ? op.number : atom - DW_OP_breg0;
            const std::uint64_t offset = atom == DW_OP_bregx ? op.number2 : op.number;
            // The signed offset is added as an unsigned word, which wraps to the same result: rbp
            // 0x7ffc1000 with offset -24 gives 0x7ffc0fe8.
            if (!register_value(registers, number, value) || !push(value + offset))
                return Place{};
        } else if (atom == DW_OP_fbreg) {
            if (!bases.has_frame_base || !push(bases.frame_base + op.number))
                return Place{};
        } else if (atom == DW_OP_call_frame_cfa) {
            if (!bases.has_cfa || !push(bases.cfa))
                return Place{};
        } else if (atom >= DW_OP_lit0 && atom <= DW_OP_lit31) {
            if (!push(atom - DW_OP_lit0))
                return Place{};
        } else if (atom == DW_OP_const1u || atom == DW_OP_const1s || atom == DW_OP_const2u || atom == DW_OP_const2s ||
                   atom == DW_OP_const4u || atom == DW_OP_const4s || atom == DW_OP_const8u || atom == DW_OP_const8s ||
                   atom == DW_OP_constu || atom == DW_OP_consts) {
            if (!push(op.number))
                return Place{};
        } else if (atom == DW_OP_plus_uconst) {
            if (depth == 0)
                return Place{};
            stack[depth - 1] += op.number;
        } else if (atom == DW_OP_stack_value) {
            // stack_value must be the last operation and makes the top entry the value itself.
            if (depth == 0 || i + 1 != count)
                return Place{};
            place.known = true;
            place.value = stack[depth - 1];
            return place;
        } else {
            return Place{};
        }
    }
    // Otherwise the top entry is an address where the value lives: DW_OP_fbreg -20 with frame base
    // 0x7ffc1010 gives a memory place at 0x7ffc0ffc.
    if (depth == 0)
        return Place{};
    place.known = true;
    place.in_memory = true;
    place.address = stack[depth - 1];
    return place;
}

// The frame's canonical frame address (the stack pointer before the call), from the module's call
// frame information.
bool frame_cfa(Dwfl_Module* module, Dwarf_Addr lookup, const FrameRegisters& registers, std::uint64_t& cfa)
{
    // .eh_frame is tried before .debug_frame; the first table that describes the address and
    // yields a known CFA wins.
    for (int source = 0; source < 2; ++source) {
        Dwarf_Addr bias = 0;
        Dwarf_CFI* cfi = source == 0 ? dwfl_module_eh_cfi(module, &bias) : dwfl_module_dwarf_cfi(module, &bias);
        if (!cfi || lookup < bias)
            continue;
        Dwarf_Frame* frame = nullptr;
        if (dwarf_cfi_addrframe(cfi, lookup - bias, &frame) != 0 || !frame)
            continue;
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        Place place;
        if (dwarf_frame_cfa(frame, &ops, &count) == 0 && count > 0)
            place = evaluate(ops, count, registers, FrameBases{});
        // libdw allocates the frame with malloc and leaves freeing it to the caller.
        std::free(frame);
        if (place.known) {
            cfa = place.in_memory ? place.address : place.value;
            return true;
        }
    }
    return false;
}

// ---- types ----

enum class ValueKind { none, character, wide_character, signed_number, unsigned_number, floating, boolean, string,
                       vector_float, vector_int };

// What a parameter's type resolves to: display name, pointer and reference levels before it, how
// its value is read, and the byte size of a basic type.
struct TypeDescription {
    std::string name;
    int levels = 0;  // pointers and references on the way to the named type
    ValueKind kind = ValueKind::none;
    int size = 0;
};

struct Alias {
    const char* full;
    const char* short_name;
    ValueKind kind;
};

// Full names as qualified_name writes them, matched exactly, mapped to a short display name and a
// reading: string reads an address and a length, the vector kinds three 4-byte components.
constexpr Alias k_aliases[] = {
    {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string", ValueKind::string},
    {"std::__cxx11::string", "string", ValueKind::string},
    {"velko::math::Vector3<float>", "Vector3F", ValueKind::vector_float},
    {"velko::math::Vector3<int>", "Vector3I", ValueKind::vector_int},
    {"velko::math::Point3<float>", "Point3F", ValueKind::vector_float},
    {"velko::math::Point3<int>", "Point3I", ValueKind::vector_int},
};

const Alias* alias_of(const std::string& full)
{
    for (const Alias& alias : k_aliases)
        if (full == alias.full)
            return &alias;
    return nullptr;
}

// Follows a reference attribute, looking through abstract origins and specifications as
// dwarf_attr_integrate does.
bool referenced_die(Dwarf_Die* die, unsigned attribute, Dwarf_Die& out)
{
    Dwarf_Attribute value;
    return dwarf_attr_integrate(die, attribute, &value) && dwarf_formref_die(&value, &out);
}

// The name with its namespaces and classes: "crash_test::fault", "std::__cxx11::basic_string<...>".
std::string qualified_name(Dwarf_Die die)
{
    // A definition out of its class names the declaration that has the place among the scopes.
    for (int hops = 0; hops < 8; ++hops) {
        Dwarf_Attribute link;
        Dwarf_Die next;
        if (!(dwarf_attr(&die, DW_AT_specification, &link) || dwarf_attr(&die, DW_AT_abstract_origin, &link)) ||
            !dwarf_formref_die(&link, &next))
            break;
        die = next;
    }
    const char* name = dwarf_diename(&die);
    if (!name)
        return std::string();
    std::string qualified;
    Dwarf_Die* scopes = nullptr;
    // Scopes run from the entry outward, so walking from the last down to index 1 builds the
    // prefix outermost first and leaves out the entry itself; on error the count is -1 and no
    // prefix is added.
    const int count = dwarf_getscopes_die(&die, &scopes);
    for (int i = count - 1; i >= 1; --i) {
        const int tag = dwarf_tag(&scopes[i]);
        if (tag != DW_TAG_namespace && tag != DW_TAG_class_type && tag != DW_TAG_structure_type &&
            tag != DW_TAG_union_type)
            continue;
        const char* scope = dwarf_diename(&scopes[i]);
        // An unnamed namespace has no name, so a label is written in its place.
        qualified += scope ? scope : "(anonymous namespace)";
        qualified += "::";
    }
    std::free(scopes);
    return qualified + name;
}

// The names of the basic types, by the kinds a crash report has always told apart.
void describe_base_type(Dwarf_Die* type, TypeDescription& out)
{
    Dwarf_Attribute attribute;
    Dwarf_Word encoding = 0;
    if (dwarf_attr(type, DW_AT_encoding, &attribute))
        dwarf_formudata(&attribute, &encoding);
    const int size = dwarf_bytesize(type);
    // dwarf_bytesize answers -1 when no size is known; 0 then makes the value readers skip the
    // value.
    out.size = size > 0 ? size : 0;
    const std::string name = dwarf_diename(type) ? dwarf_diename(type) : "";
    // Separates long from long long by the type's name: "long unsigned int" gives ULONG, "long
    // long int" gives int.
    const bool plain_long = name.find("long") != std::string::npos && name.find("long long") == std::string::npos;
    switch (encoding) {
    case DW_ATE_boolean: out.name = "bool"; out.kind = ValueKind::boolean; break;
    case DW_ATE_float: out.name = "float"; out.kind = ValueKind::floating; break;
    case DW_ATE_signed_char:
    case DW_ATE_unsigned_char: out.name = "char"; out.kind = ValueKind::character; break;
    case DW_ATE_UTF: out.name = "WCHAR"; out.kind = ValueKind::wide_character; break;
    case DW_ATE_signed: out.name = plain_long ? "long" : "int"; out.kind = ValueKind::signed_number; break;
    case DW_ATE_unsigned: out.name = plain_long ? "ULONG" : "UINT"; out.kind = ValueKind::unsigned_number; break;
    // Complex numbers keep kind none, so only the type is shown, no value.
    case DW_ATE_complex_float: out.name = "complex"; break;
    default: out.name = "unknown_type"; break;
    }
}

TypeDescription describe_type(Dwarf_Die* parameter)
{
    TypeDescription out;
    Dwarf_Die type;
    if (!referenced_die(parameter, DW_AT_type, type)) {
        out.name = "no_type";
        return out;
    }
    // Peels qualifiers, pointers and references, counting the latter in levels, until a named
    // type; 64 hops bound a malformed chain. Example: const char* const& goes reference (1),
    // const, pointer (2), const, char, giving name char with levels 2.
    for (int hops = 0; hops < 64; ++hops) {
        const int tag = dwarf_tag(&type);
        Dwarf_Die next;
        const bool has_next = referenced_die(&type, DW_AT_type, next);
        switch (tag) {
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
        case DW_TAG_rvalue_reference_type:
            ++out.levels;
            [[fallthrough]];
        case DW_TAG_const_type:
        case DW_TAG_volatile_type:
        case DW_TAG_restrict_type:
        case DW_TAG_atomic_type:
            // A pointer or qualifier with no target type refers to void; any pointer level is
            // already counted.
            if (!has_next) {
                out.name = "void";
                return out;
            }
            type = next;
            continue;
        case DW_TAG_typedef:
            // Typedefs are checked against the alias table first, so std::__cxx11::string stops
            // here as string instead of expanding to basic_string.
            if (const Alias* alias = alias_of(qualified_name(type))) {
                out.name = alias->short_name;
                out.kind = alias->kind;
                return out;
            }
            if (!has_next) {
                out.name = "void";
                return out;
            }
            type = next;
            continue;
        case DW_TAG_base_type:
            describe_base_type(&type, out);
            return out;
        case DW_TAG_unspecified_type:  // decltype(nullptr)
            out.name = dwarf_diename(&type) ? dwarf_diename(&type) : "unknown_type";
            return out;
        // Structures, classes, enumerations and the rest show their alias's short name or their
        // qualified name.
        default: {
            const std::string name = qualified_name(type);
            if (const Alias* alias = alias_of(name)) {
                out.name = alias->short_name;
                out.kind = alias->kind;
            } else {
                out.name = name.empty() ? "unknown_type" : name;
            }
            return out;
        }
        }
    }
    // Reached only after 64 hops without a named type.
    out.name = "unknown_type";
    return out;
}

// ---- values ----

std::string hex_address(std::uint64_t value)
{
    char text[24];
    // Always 0x and 16 upper-case hex digits, zero-padded.
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

// Reads size bytes of the place: memory, or the value held (little-endian, at most 8 bytes).
bool read_place(const Place& place, const CrashedMemory& memory, void* out, std::size_t size)
{
    if (place.in_memory)
        return memory.read(place.address, out, size);
    // A held value is laid out little-endian so it reads as memory would: 0x1234 read as 2 bytes
    // gives 34 12.
    if (size > sizeof place.value)
        return false;
    unsigned char bytes[sizeof place.value];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(place.value >> (8 * i));
    std::memcpy(out, bytes, size);
    return true;
}

std::uint64_t little_endian(const unsigned char* bytes, std::size_t size)
{
    std::uint64_t value = 0;
    // At most 8 bytes are combined: 78 56 34 12 gives 0x12345678.
    for (std::size_t i = 0; i < size && i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

// Writes a code point as UTF-8, escaping newline and carriage return: U+00E9 becomes C3 A9.
void append_character(std::string& text, std::uint32_t code)
{
    if (code == '\n')
        text += "\\n";
    else if (code == '\r')
        text += "\\r";
    else if (code < 0x80)
        text += static_cast<char>(code);
    else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A text of units of unit bytes ending at a null unit, in double quotes; empty when unreadable.
constexpr std::size_t k_longest_text = 256;

std::string quoted_text(std::uint64_t address, std::size_t unit, const CrashedMemory& memory)
{
    std::string text = "\"";
    // At most 256 units are shown, then ... marks the cut; any unreadable unit makes the whole
    // text empty, which the caller shows as <bad string>.
    for (std::size_t i = 0; i < k_longest_text; ++i) {
        unsigned char bytes[4] = {};
        if (!memory.read(address + i * unit, bytes, unit))
            return std::string();
        const auto code = static_cast<std::uint32_t>(little_endian(bytes, unit));
        if (code == 0)
            return text + "\"";
        // Single bytes are copied as they are, not decoded, so text passes through in its own
        // encoding.
        if (unit == 1)
            text += code == '\n' ? std::string("\\n") : code == '\r' ? std::string("\\r") : std::string(1, static_cast<char>(code));
        else
            append_character(text, code);
    }
    return text + "...\"";
}

// The value of a basic or aliased type at the place; "<bad ptr>" when it cannot be read, nothing
// for a type without one.
void append_value(const Place& place, const TypeDescription& type, const CrashedMemory& memory,
                  std::vector<std::string>& values)
{
    const std::string bad = "<bad ptr>";
    unsigned char bytes[16] = {};
    // Reads larger than the 16-byte buffer fail, so a 16-byte long double is the largest value
    // read.
    auto read = [&](std::size_t size) { return size <= sizeof bytes && read_place(place, memory, bytes, size); };
    const auto size = static_cast<std::size_t>(type.size);
    switch (type.kind) {
    case ValueKind::none:
        return;
    case ValueKind::character:
        values.push_back(read(1) ? std::string("'") + static_cast<char>(bytes[0]) + "'" : bad);
        return;
    case ValueKind::wide_character:
    case ValueKind::unsigned_number:
        if (size == 0 || size > 8)
            return;
        values.push_back(read(size) ? std::to_string(little_endian(bytes, size)) : bad);
        return;
    case ValueKind::signed_number: {
        if (size == 0 || size > 8)
            return;
        if (!read(size)) {
            values.push_back(bad);
            return;
        }
        std::uint64_t value = little_endian(bytes, size);
        // Sign extension: 2 bytes FF FE read as 0xFEFF, whose top bit is set, so the upper bits
        // fill with ones, giving -257.
        if (size < 8 && (value >> (8 * size - 1)) != 0)
            value |= ~std::uint64_t{0} << (8 * size);
        values.push_back(std::to_string(static_cast<std::int64_t>(value)));
        return;
    }
    case ValueKind::boolean:
        values.push_back(read(1) ? (bytes[0] != 0 ? "true" : "false") : bad);
        return;
    case ValueKind::floating: {
        char text[64];
        if (size == sizeof(float) && read(size)) {
            float value;
            std::memcpy(&value, bytes, sizeof value);
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        } else if (size == sizeof(double) && read(size)) {
            double value;
            std::memcpy(&value, bytes, sizeof value);
            std::snprintf(text, sizeof text, "%g", value);
        } else if (size == sizeof(long double) && read(size)) {
            long double value;
            std::memcpy(&value, bytes, sizeof value);
            std::snprintf(text, sizeof text, "%Lg", value);
        } else if (size == sizeof(float) || size == sizeof(double) || size == sizeof(long double)) {
            values.push_back(bad);
            return;
        } else {
            return;
        }
        values.push_back(text);
        return;
    }
    case ValueKind::string: {
        // The library's layout: the text's address, then its length.
        if (!place.in_memory || !memory.read(place.address, bytes, 16)) {
            values.push_back(bad);
            return;
        }
        const std::uint64_t address = little_endian(bytes, 8);
        const std::uint64_t length = little_endian(bytes + 8, 8);
        std::string text(static_cast<std::size_t>(length < k_longest_text ? length : k_longest_text), '\0');
        if (!memory.read(address, text.data(), text.size())) {
            values.push_back(bad);
            return;
        }
        std::string shown = "\"";
        for (const char c : text)
            shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
        values.push_back(shown + (length > k_longest_text ? "...\"" : "\""));
        return;
    }
    case ValueKind::vector_float:
    case ValueKind::vector_int: {
        // The three 4-byte components are read at the object's address and shown as floats or ints
        // by kind.
        if (!place.in_memory || !memory.read(place.address, bytes, 12)) {
            values.push_back(bad);
            return;
        }
        std::string text = "{";
        for (int i = 0; i < 3; ++i) {
            char component[48];
            if (type.kind == ValueKind::vector_float) {
                float value;
                std::memcpy(&value, bytes + 4 * i, sizeof value);
                std::snprintf(component, sizeof component, "%g", static_cast<double>(value));
            } else {
                std::int32_t value;
                std::memcpy(&value, bytes + 4 * i, sizeof value);
                std::snprintf(component, sizeof component, "%d", static_cast<int>(value));
            }
            text += i == 0 ? "" : ", ";
            text += component;
        }
        values.push_back(text + "}");
        return;
    }
    }
}

std::vector<std::string> values_of(Place place, const TypeDescription& type, const CrashedMemory& memory)
{
    std::vector<std::string> values;
    // Each level reads a pointer-sized address at the place, shows it and moves the place there; a
    // last-level pointer to a character type shows its text and stops. Example: char** p shows p's
    // content, then the char* found there and its quoted text.
    for (int level = type.levels; level > 0; --level) {
        unsigned char bytes[sizeof(std::uint64_t)] = {};
        if (!read_place(place, memory, bytes, sizeof(void*))) {
            values.push_back("<bad ptr>");
            return values;
        }
        const std::uint64_t pointer = little_endian(bytes, sizeof(void*));
        values.push_back(hex_address(pointer));
        if (level == 1 && (type.kind == ValueKind::character || type.kind == ValueKind::wide_character)) {
            // A wide character's unit is its type's byte size; sizes above 4 are not read.
            const std::size_t unit = type.kind == ValueKind::character ? 1 : static_cast<std::size_t>(type.size);
            const std::string text = unit >= 1 && unit <= 4 ? quoted_text(pointer, unit, memory) : std::string();
            values.push_back(text.empty() ? "<bad string>" : text);
            return values;
        }
        place = Place{true, true, pointer, 0};
    }
    append_value(place, type, memory, values);
    return values;
}

// ---- frames ----

Dwarf_Die* unit_at(Dwfl_Module* module, Dwarf_Addr address, Dwarf_Addr& bias)
{
    // When the direct lookup finds no unit, each compilation unit is checked for the address, as
    // line_from_units does.
    if (Dwarf_Die* unit = dwfl_module_addrdie(module, address, &bias))
        return unit;
    for (Dwarf_Die* unit = dwfl_module_nextcu(module, nullptr, &bias); unit;
         unit = dwfl_module_nextcu(module, unit, &bias)) {
        if (address >= bias && dwarf_haspc(unit, address - bias) == 1)
            return unit;
    }
    return nullptr;
}

// The function (not an inlined one: the frame's own) holding the address.
bool function_at(Dwarf_Die* unit, Dwarf_Addr address, Dwarf_Die& function)
{
    Dwarf_Die* scopes = nullptr;
    const int count = dwarf_getscopes(unit, address, &scopes);
    bool found = false;
    // Scopes run innermost first and inlined code has its own tag, so the first subprogram is the
    // function the frame belongs to.
    for (int i = 0; i < count && !found; ++i) {
        if (dwarf_tag(&scopes[i]) == DW_TAG_subprogram) {
            function = scopes[i];
            found = true;
        }
    }
    std::free(scopes);
    return found;
}

// The function's name from its demangled symbol: the parameters' list (and what follows it)
// taken off, "crash_test::write_to(unsigned long)" giving "crash_test::write_to".
std::string without_parameters(const std::string& name)
{
    const std::size_t close = name.rfind(')');
    if (close == std::string::npos)
        return name;
    int depth = 0;
    // Scans back from the last ')' matching parentheses, so nested ones are passed over: "f(void
    // (*)(int)) const" gives "f"; a name starting with '(' stays whole.
    for (std::size_t i = close + 1; i-- > 0;) {
        if (name[i] == ')')
            ++depth;
        else if (name[i] == '(' && --depth == 0)
            return i > 0 ? name.substr(0, i) : name;
    }
    return name;
}

// A symbol's name as a function's name: demangled, without the parameters' list.
std::string function_name(const char* symbol)
{
    return symbol && *symbol ? without_parameters(demangled(symbol)) : std::string();
}

FrameDescription describe_frame(Dwfl* dwfl, std::uint64_t address, bool activation, const FrameRegisters* registers,
                                const CrashedMemory& memory)
{
    FrameDescription frame;
    // As in resolve, a return address is stepped back one byte so the lookup lands in the call.
    const Dwarf_Addr lookup = activation ? address : address - 1;
    Dwfl_Module* module = dwfl_addrmodule(dwfl, lookup);
    if (!module)
        return frame;
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = unit_at(module, lookup, bias);
    Dwarf_Die function;
    const bool described = unit && lookup >= bias && function_at(unit, lookup - bias, function);
    // Qualified by the symbol (the function's own, else the symbol table's), which holds the
    // namespaces and classes even where the debugging information is only the lines'.
    if (described) {
        Dwarf_Attribute linkage;
        frame.function = function_name(dwarf_formstring(dwarf_attr_integrate(&function, DW_AT_linkage_name, &linkage)));
    }
    if (frame.function.empty())
        frame.function = function_name(dwfl_module_addrname(module, lookup));
    // The entry's own qualified name is the last resort, for a function with neither a linkage
    // name nor a symbol.
    if (frame.function.empty() && described)
        frame.function = qualified_name(function);
    // Without the function's entry only the name can be given; parameters need it.
    if (!described)
        return frame;

    FrameBases bases;
    // Without unwound registers no location can be evaluated, so parameters get their types and
    // names only.
    if (registers) {
        // The CFA is found before the frame base because the frame base expression may refer to
        // it.
        bases.has_cfa = frame_cfa(module, lookup, *registers, bases.cfa);
        Dwarf_Attribute base;
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        if (dwarf_attr(&function, DW_AT_frame_base, &base) &&
            dwarf_getlocation_addr(&base, lookup - bias, &ops, &count, 1) == 1) {
            const Place place = evaluate(ops, count, *registers, bases);
            bases.has_frame_base = place.known;
            bases.frame_base = place.in_memory ? place.address : place.value;
        }
    }

    Dwarf_Die child;
    if (dwarf_child(&function, &child) != 0)
        return frame;
    do {
        if (dwarf_tag(&child) != DW_TAG_formal_parameter)
            continue;
        ParameterDescription parameter;
        const TypeDescription type = describe_type(&child);
        Dwarf_Attribute name_attribute;
        const char* name = dwarf_formstring(dwarf_attr_integrate(&child, DW_AT_name, &name_attribute));
        // Type name, one * per pointer or reference level, then the name, as in "char** argv".
        parameter.text = type.name + std::string(static_cast<std::size_t>(type.levels), '*');
        if (name && *name)
            parameter.text += std::string(" ") + name;
        Dwarf_Attribute location;
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        if (registers && dwarf_attr(&child, DW_AT_location, &location) &&
            dwarf_getlocation_addr(&location, lookup - bias, &ops, &count, 1) == 1 && count > 0) {
            const Place place = evaluate(ops, count, *registers, bases);
            if (place.known)
                parameter.values = values_of(place, type, memory);
        }
        // Every formal parameter gets an entry even when its value is unknown, so the report keeps
        // the full list.
        frame.parameters.push_back(std::move(parameter));
    } while (dwarf_siblingof(&child, &child) == 0);
    return frame;
}

} // namespace

std::vector<FrameDescription> describe_crashed_frames(const CrashedThread& thread)
{
    // One description per kept frame, in the same order; a frame that cannot be described stays
    // empty.
    std::vector<FrameDescription> frames(thread.frames.size());
    if (thread.maps.empty() || thread.frames.empty())
        return frames;
    Dwfl* dwfl = dwfl_begin(&k_callbacks);
    if (!dwfl)
        return frames;
    dwfl_report_begin(dwfl);
    // Copied so that fmemopen gets a buffer it may take as non-const.
    std::string maps = thread.maps;
    FILE* text = ::fmemopen(maps.data(), maps.size(), "r");
    // libdwfl parses the saved text as a process's maps, loading the modules mapped at the time of
    // the crash.
    const bool reported = text && dwfl_linux_proc_maps_report(dwfl, text) == 0;
    if (text)
        std::fclose(text);
    if (dwfl_report_end(dwfl, nullptr, nullptr) != 0 || !reported) {
        dwfl_end(dwfl);
        return frames;
    }

    // The registers of each frame, unwound through the call frame information from the faulting
    // thread's registers and kept stack.
    CrashedMemory memory(thread);
    Unwinding unwinding;
    unwinding.thread = &thread;
    unwinding.memory = &memory;
    // Only thread enumeration, memory reading and the initial registers are supplied.
    static const Dwfl_Thread_Callbacks k_thread_callbacks = {
        unwind_next_thread, nullptr, unwind_memory_read, unwind_initial_registers, nullptr, nullptr,
    };
    // The same id unwind_next_thread reports, since dwfl_getthread_frames looks the thread up by
    // it.
    const auto id = thread.thread_id ? static_cast<pid_t>(thread.thread_id) : 1;
    if (thread.registers.size() >= static_cast<std::size_t>(k_context_registers) &&
        dwfl_attach_state(dwfl, nullptr, id, &k_thread_callbacks, &unwinding))
        dwfl_getthread_frames(dwfl, id, &unwind_frame, &unwinding);

    // The unwound frames matched to the kept ones by address; a frame the unwinding missed has its
    // parameters' names and types alone.
    std::size_t next = 0;
    for (std::size_t i = 0; i < thread.frames.size(); ++i) {
        const FrameRegisters* registers = nullptr;
        // Searches at most 8 unwound frames past the last match, in order, so an extra or missing
        // frame does not derail the rest: kept A B C against unwound A X B C match at 0, 2 and 3.
        for (std::size_t j = next; j < unwinding.frames.size() && j < next + 8; ++j) {
            if (unwinding.frames[j].pc == thread.frames[i]) {
                registers = &unwinding.frames[j];
                next = j + 1;
                break;
            }
        }
        // Unmatched, only the first kept frame counts as the faulting instruction; the others are
        // return addresses.
        const bool activation = registers ? registers->activation : i == 0;
        // A zero address is left as an empty description.
        if (thread.frames[i] != 0)
            frames[i] = describe_frame(dwfl, thread.frames[i], activation, registers, memory);
    }
    dwfl_end(dwfl);
    return frames;
}

std::string system_version_text()
{
    utsname names{};
    if (::uname(&names) != 0)
        return std::string();
    // Kernel name, release, version string and machine, space-separated; empty when uname fails.
    return std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
}

} // namespace platform
