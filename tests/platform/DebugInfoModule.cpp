// A module of its own for the debugging information tests, built without the table of address
// ranges (.debug_aranges), as clang builds every module.

int debug_info_module_call(void (*callback)());

// The line of the call, which the callback's return address lies on.
int debug_info_module_call(void (*callback)())
{
    return (callback(), __LINE__);
}
