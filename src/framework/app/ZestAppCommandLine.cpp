// The command line: recording, playback, screensaver mode, the working folder and a crash test.
#include "framework/app/ZestAppBase.h"

#include <string_view>
#include <vector>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/PathUtils.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"

namespace Zest {

namespace {

// Two loggers share the name "ZestApp": this one takes info messages and the next one takes
// errors.
velko::Logger s_log("ZestApp", velko::Logger::info_flag);
velko::Logger s_log_error("ZestApp", velko::Logger::error_flag);

bool IsRelative(const std::string& path)
{
    // An empty path also counts as relative, so it becomes the data folder itself.
    return path.empty() || path[0] != '/';
}

// A relative path lies in the data folder.
std::string InDataFolder(const std::string& path)
{
    return IsRelative(path) ? GetAppDataFolder() + path : path;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The number N of a file name prefix + N + ".dmo" (letter case aside, as the folder search finds
// them); false for any other name.
bool NumberedDemoNumber(const std::string& fileName, const std::string& prefix, int& number)
{
    static constexpr std::string_view kExtension = ".dmo";
    const std::string name = velko::to_lower_copy(fileName);
    const std::string lowerPrefix = velko::to_lower_copy(prefix);
    // The name must be longer than prefix plus extension, so at least one digit is required; for
    // example, prefix "demo" and "Demo12.DMO" pass, and "demo.dmo" fails.
    if (name.size() <= lowerPrefix.size() + kExtension.size() || name.compare(0, lowerPrefix.size(), lowerPrefix) != 0 ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    const std::string_view digits =
        std::string_view(name).substr(lowerPrefix.size(), name.size() - lowerPrefix.size() - kExtension.size());
    // Nine digits always fit.
    if (digits.size() > 9)
        return false;
    // The digits are rebuilt by hand so that any sign, blank or other character rejects the name
    // rather than being skipped.
    number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

} // namespace

void ZestAppBase::ParseCommandLine()
{
    // Each argument becomes one quoted parameter, so that blanks inside it stay in it; one holding
    // a quote would split differently and cannot be passed.
    std::string arguments;
    for (const std::string& argument : platform::command_line()) {
        bool lossless = false;
        // Later steps work on Windows-1251 text, so an argument that does not convert without loss
        // is dropped, the same as one holding a quote.
        const std::string narrow = velko::utf8_to_cp1251(argument, '?', &lossless);
        if (argument.find('"') != std::string::npos || !lossless) {
            s_log_error << "Command line: the argument " << argument
                        << (lossless ? " holds a quote" : " is not Windows-1251 text") << " and is ignored" << std::endl;
            continue;
        }
        if (!arguments.empty())
            arguments += ' ';
        // For example, the argument -demofile=my demo.dmo becomes "-demofile=my demo.dmo", which
        // SplitCommandLine reads as one name and value.
        arguments += '"' + narrow + '"';
    }
    if (!arguments.empty())
        SplitCommandLine(arguments);
    // This is set even when no argument survives, so an empty command line still counts as parsed.
    mCmdLineParsed = true;
}

bool ZestAppBase::ScreensaverOnCommandLine()
{
    // Each argument is one quoted parameter; its name ends at its first "=".
    for (const std::string& argument : platform::command_line())
        if (argument.find('"') == std::string::npos && argument.substr(0, argument.find('=')) == "-screensaver")
            return true;
    return false;
}

void ZestAppBase::SplitCommandLine(const std::string& arguments)
{
    std::string name;
    std::string value;
    bool afterEquals = false;
    bool inQuotes = false;
    // A parameter ends at a closing quote, at a blank outside quotes, or at the end of the text;
    // one with an empty name is dropped without a call.
    const auto endParameter = [&] {
        if (!name.empty())
            HandleCmdLineParam(name, value);
        name.clear();
        value.clear();
        afterEquals = false;
    };
    for (char c : arguments) {
        if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes)
                endParameter();
        } else if (IsBlank(c) && !inQuotes) {
            endParameter();
        } else if (c == '=') {
            // Only the first "=" changes where characters go; later ones are dropped, so a=b=c
            // gives name a and value bc.
            afterEquals = true;
        } else {
            (afterEquals ? value : name) += c;
        }
    }
    endParameter();
}

void ZestAppBase::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    // The play and record switches clear each other, so the last one on the command line wins.
    if (name == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-demofile") {
        mDemoFileName = InDataFolder(value);
    } else if (name == "-recnum") {
        const int count = velko::int_from_str(value);
        // A count of 0 or less means 5. For example, with demo3 to demo7 present and a limit of 5,
        // demo3 is deleted, 7 is returned and demo8.dmo is recorded, so the count stays at the
        // limit.
        const int latest = FindNumberedDemos(mDemoFilePrefix, count > 0 ? count : 5, true);
        mDemoFileName = InDataFolder(mDemoFilePrefix + std::to_string(latest + 1) + ".dmo");
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-playnum") {
        const int newest = velko::int_from_str(value);
        // For example, -playnum=3 with files 4 to 8 gives back = 2 and plays demo6.dmo; any value
        // below 1 plays the newest file.
        const int back = (newest < 1 ? 1 : newest) - 1;
        // Counted back from the highest number, not looked up: a gap reads as a missing file.
        const int latest = FindNumberedDemos(mDemoFilePrefix, back, false);
        mDemoFileName = InDataFolder(mDemoFilePrefix + std::to_string(latest - back) + ".dmo");
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-screensaver") {
        mIsScreensaver = true;
    } else if (name == "-changedir") {
        mProgramFolder = value;
    } else if (name == "-crash") {
        // The return skips the log line below, because the fault is meant to end the program here.
        platform::raise_fault();
        return;
    } else {
        s_log_error << "Command line: unknown switch " << name << std::endl;
        ShowFatalError(GetString("INVALID_COMMANDLINE_PARAM", u"Invalid command line parameter: ") +
                       velko::cp1251_to_utf16(name));
        // An unknown switch stops the program with exit code 1 after the error is shown.
        ExitProcessNow(1);
    }
    s_log << "Command line: " << name << (value.empty() ? "" : " = ") << value << std::endl;
}

int ZestAppBase::FindNumberedDemos(const std::string& prefix, int limit, bool deleteOldest)
{
    // The prefix may hold folders of its own.
    const std::string fullPrefix = InDataFolder(prefix);
    const std::string folder = GetFileDir(fullPrefix, true);
    const std::string namePrefix = GetFileName(fullPrefix);

    std::vector<platform::fs::DirEntry> entries;
    int error = 0;
    // If the folder cannot be listed, 0 is returned as if no demo existed, and nothing is deleted.
    if (!platform::fs::list_folder(velko::cp1251_to_utf8(folder.empty() ? "." : folder), entries, error))
        return 0;
    int count = 0;
    int highest = 0;
    int lowest = 0;
    std::string lowestName;
    for (const platform::fs::DirEntry& entry : entries) {
        int number = 0;
        const std::string name = velko::utf8_to_cp1251(entry.name);
        if (entry.attributes.folder || !NumberedDemoNumber(name, namePrefix, number))
            continue;
        ++count;
        // The first match sets both highest and lowest, so their starting value of 0 is never
        // compared.
        if (count == 1 || number > highest)
            highest = number;
        if (count == 1 || number < lowest) {
            lowest = number;
            // The name as listed is kept for deletion, not the lowercase Windows-1251 copy used
            // for matching.
            lowestName = entry.name;
        }
    }
    // Only one file is deleted per call: the one with the lowest number, taken to be the oldest.
    if (deleteOldest && count > 0 && count >= limit) {
        const std::string path = velko::cp1251_to_utf8(folder) + lowestName;
        if (!platform::fs::remove_file(path, error))
            s_log_error << "The oldest numbered demo " << path << " cannot be deleted: "
                        << platform::fs::error_message(error) << std::endl;
    }
    // The result is 0 when no numbered demo exists, so recording then starts at 1.
    return highest;
}

} // namespace Zest
