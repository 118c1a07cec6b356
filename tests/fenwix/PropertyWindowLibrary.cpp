// A stand-in for the developers' property window library, built for the tests only: it records
// every call in exported variables that the tests read through the library loader.
namespace velko::properties {
class PropertyManager;
}

extern "C" {

__attribute__((visibility("default"))) int show_calls = 0;
__attribute__((visibility("default"))) int hide_calls = 0;
__attribute__((visibility("default"))) int common_calls = 0;
__attribute__((visibility("default"))) int language_calls = 0;
__attribute__((visibility("default"))) velko::properties::PropertyManager* common_manager = nullptr;
__attribute__((visibility("default"))) velko::properties::PropertyManager* language_manager = nullptr;
__attribute__((visibility("default"))) char language_code[16] = "unset";
// What inited_property_wnd answers.
__attribute__((visibility("default"))) bool inited = true;

__attribute__((visibility("default"))) void set_common_property_manager(velko::properties::PropertyManager* manager)
{
    ++common_calls;
    common_manager = manager;
}

__attribute__((visibility("default"))) void set_language_property_manager(velko::properties::PropertyManager* manager,
                                                                          const char* language)
{
    ++language_calls;
    language_manager = manager;
    int i = 0;
    for (; language[i] != '\0' && i + 1 < static_cast<int>(sizeof language_code); ++i)
        language_code[i] = language[i];
    language_code[i] = '\0';
}

__attribute__((visibility("default"))) void show_property_wnd()
{
    ++show_calls;
}

__attribute__((visibility("default"))) void hide_property_wnd()
{
    ++hide_calls;
}

__attribute__((visibility("default"))) bool inited_property_wnd()
{
    return inited;
}

} // extern "C"
