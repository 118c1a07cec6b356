#pragma once
// Every profile of the game, in one file ("saves\profiles.dat" under the user's application-data
// folder). The application makes the list and loads it at start-up; the session saves it when it
// gives a player its campaign data, the game screen when a mission ends, and the list itself when it
// is destroyed.
//
// The file, after the object stream header: u32 version 0 (ignored when read), u32 count (a reader
// also takes 0xFFFFFFFE and the real count after it), then per profile a shared pointer record.
//
// Saving goes through the safe save, keeping the file replaced as "<file>.bak" when it read whole. A
// damaged file is logged with the index of the profile that failed and kept as "<file>.bad"; the
// profiles become those of "<file>.bak" when it reads whole, else those read before the damage.
// Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Profile.h"

namespace velko::game::core {

class ProfilesList {
public:
    using Profiles = std::vector<ProfilePtr>;

    ProfilesList() = default;
    ProfilesList(const ProfilesList&) = delete;
    ProfilesList& operator=(const ProfilesList&) = delete;
    // Saves (when a path was given); a failure is logged with the path, never thrown.
    ~ProfilesList();

    // Keeps the path, then reads the file when there is one (see above). A file that does not open
    // is logged and leaves the list as it was.
    void load(const std::string& path);
    // Writes the whole list to the path; a failure raises io::Failure with the path, and the file on
    // disk stays as it was.
    void save();

    std::size_t size() const { return m_profiles.size(); }
    bool empty() const { return m_profiles.empty(); }
    // The first profile of the name (byte for byte), else size().
    std::size_t index_of(const std::string& name) const;
    bool exists(const std::string& name) const { return index_of(name) < size(); }
    // Empty past the end.
    ProfilePtr at(std::size_t index) const;
    ProfilePtr find(const std::string& name) const;
    // Appends the profile unless one of its name is in the list.
    void add(ProfilePtr profile);
    // The last profile takes the index's place.
    void remove_at(std::size_t index);

    const Profiles& profiles() const { return m_profiles; }
    const std::string& path() const { return m_path; }

private:
    Profiles m_profiles;
    std::string m_path;
    // The file at the path reads whole (or is missing), so that it may become the backup.
    bool m_file_whole = true;
};

} // namespace velko::game::core
