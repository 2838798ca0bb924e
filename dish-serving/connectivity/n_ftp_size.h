#pragma once

// The FTP object: connects to an FTP server, lists the current remote folder into a
// list (names and sizes), changes the folder, tests whether a file exists, sends,
// fetches and deletes files and gives a file's size. Every function reports by its
// result; the object shows nothing.
//
// Built on libcurl, one easy handle (and so one control connection) per server
// connection, passive transfers only. The current folder is an absolute path that a
// change of folder checks with the server first. A find reads the folder's listing
// whole and matches the pattern here, so a find handle is only a cursor over that
// listing: it holds nothing on the server and needs no closing.
//
// Outside text never reaches the server as part of a command: a name, user or
// password holding CR, LF or NUL fails before anything is sent. Connecting, each reply
// and a stalled transfer are bounded in time, so a dead server cannot hang a call.
//
// Kept as the program has always behaved: sizes give their low 32 bits (`filesizehigh`
// holds the rest), and after of_disconnect the object cannot connect again.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wp {
class DataStore;
}

namespace quillet {

struct filetime {
    std::uint32_t lowdatetime = 0;
    std::uint32_t highdatetime = 0;
};

struct systemtime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayofweek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// The find data of one entry. `filename` holds the name as UTF-8, NUL-terminated,
// cut at a character boundary when longer than the field.
struct win32_find_data {
    std::uint32_t fileattributes = 0;
    filetime creationtime;
    filetime lastaccesstime;
    filetime lastwritetime;
    std::uint32_t filesizehigh = 0;
    std::uint32_t filesizelow = 0;
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    char filename[260] = {};
    char alternatefilename[14] = {};
};

// The list the file names and sizes go to: external columns `filename` and `filebytes`,
// sorted by name.
inline constexpr std::string_view kFileInfoListName = "d_FileInfo";
// Registers d_FileInfo in the list library (again, harmlessly, when it is there).
void addFileInfoList();

class n_ftp_size {
public:
    static constexpr std::uint16_t file_attribute_readonly = 1;
    static constexpr std::uint16_t file_attribute_hidden = 2;
    static constexpr std::uint16_t file_attribute_system = 4;
    static constexpr std::uint16_t file_attribute_volume = 8;
    static constexpr std::uint16_t file_attribute_directory = 16;
    static constexpr std::uint32_t file_attribute_normal = 128;
    static constexpr std::uint32_t internet_flag_need_file = 16;
    static constexpr std::uint32_t internet_flag_passive = 134217728;
    static constexpr std::uint16_t internet_service_ftp = 1;
    static constexpr std::uint16_t internet_open_type_proxy = 3;
    static constexpr std::uint16_t internet_max_path_length = 2048;
    static constexpr std::int16_t success = 1;
    static constexpr std::int16_t failure = -1;
    static constexpr std::uint32_t ftp_transfer_type_unknown = 0;
    static constexpr std::uint32_t ftp_transfer_type_ascii = 1;
    static constexpr std::uint32_t ftp_transfer_type_binary = 2;
    static constexpr std::uint32_t ftp_transfer_type_mask = 3;

    // The bounds of one call, in milliseconds.
    struct TimeLimits {
        long connectMs = 10000; // reaching the server and its greeting
        long replyMs = 30000; // waiting for any one reply
        long stallMs = 30000; // a transfer that moves no byte
    };

    n_ftp_size();
    explicit n_ftp_size(TimeLimits limits);
    ~n_ftp_size();
    n_ftp_size(const n_ftp_size&) = delete;
    n_ftp_size& operator=(const n_ftp_size&) = delete;

    // Logs in at once; a connection already open is closed first. Port 0 is the FTP
    // port 21; ports outside 0..65535 are refused.
    bool of_ftpconnect(std::string_view as_servername, std::string_view as_username, std::string_view as_password,
        std::int32_t as_ftpport);
    void of_disconnect();
    // 1 when the listing ran (the list then holds d_FileInfo and one row per file), 0
    // when the folder yielded no entry (the list untouched), -1 when not connected.
    std::int16_t of_getfileinfo(wp::DataStore& adw_fileinfo);
    std::int16_t of_ftpsetcurrentdirectory(std::string_view as_newdirectory);
    bool of_ftpfileexists(std::string_view as_filename);
    std::int16_t of_ftpputfile(std::string_view as_localfile, std::string_view as_newfile, std::uint32_t aul_flags);
    // The fetched file is written beside `as_newfile` under a temporary name and renamed
    // into place, so a failed fetch leaves an existing file as it was.
    std::int16_t of_ftpgetfile(std::string_view as_remotefile, std::string_view as_newfile, bool ab_exists,
        std::uint32_t aul_flagsandattributes, std::uint32_t aul_flags);
    std::int16_t of_ftpgetfile(std::string_view as_remotefile, std::string_view as_newfile);
    bool of_ftpdeletefile(std::string_view as_filename);
    std::uint32_t of_ftpgetfilesize(std::string_view as_file);
    std::uint32_t of_ftpfindfirstfile(std::string_view as_searchfile, std::uint32_t aul_flags);
    std::int16_t of_internetfindnextfile();
    // False for 0 (no attribute).
    bool of_isfileattributeset(std::uint16_t aui_attrib) const;

    // The remote folder that names are taken in; empty when not connected.
    const std::string& currentDirectory() const { return m_currentDirectory; }

    std::uint32_t iul_internethandle = 0;
    std::uint32_t iul_ftphandle = 0;
    std::uint32_t iul_directoryhandle = 0;
    win32_find_data istr_win32finddata;

private:
    struct Connection;
    struct Cursor {
        std::vector<win32_find_data> entries;
        std::size_t next = 0;
    };

    bool connected() const { return m_connection != nullptr; }
    void closeConnection();
    void closeFind(std::uint32_t handle);

    TimeLimits m_limits;
    std::unique_ptr<Connection> m_connection;
    std::string m_currentDirectory;
    std::uint32_t m_nextHandle = 1;
    std::map<std::uint32_t, Cursor> m_finds;
};

} // namespace quillet
