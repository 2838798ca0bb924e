#include "dish-serving/connectivity/n_ftp_size.h"

#include "dish-serving/connectivity/FtpListing.h"
#include "dish-serving/startup/Globals.h"

#include "platform/fs/AtomicFile.h"
#include "window-platform/core/ListLibrary.h"
#include "window-platform/data/DataStore.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace quillet {
namespace {

// A listing larger than this is not a folder this object is meant for.
constexpr std::size_t kMaxListingBytes = 64u << 20;
// Finds a caller never finishes are dropped beyond this many, oldest first.
constexpr std::size_t kMaxOpenFinds = 16;
// The longest wait for the sockets between two looks at a transfer's progress.
constexpr int kProgressCheckMs = 100;

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Text that goes into a command line to the server: nothing that could end the line.
bool safeForCommand(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos; }

// A host name or address literal, and nothing that could change the address's meaning.
bool safeHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == ':' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::string escapePath(CURL* easy, std::string_view absolute, bool folder)
{
    // "%2F" first: the path is taken from the server's root, not the login folder.
    std::string url = "/%2F";
    std::size_t i = 1;
    bool first = true;
    while (i < absolute.size()) {
        std::size_t slash = absolute.find('/', i);
        if (slash == std::string_view::npos)
            slash = absolute.size();
        std::string_view part = absolute.substr(i, slash - i);
        char* escaped = curl_easy_escape(easy, part.data(), static_cast<int>(part.size()));
        if (!first)
            url += "/";
        url += escaped ? escaped : "";
        curl_free(escaped);
        first = false;
        i = slash + 1;
    }
    if (folder && url.back() != '/')
        url += "/";
    return url;
}

std::size_t appendToString(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* text = static_cast<std::string*>(target);
    std::size_t bytes = size * count;
    if (text->size() + bytes > kMaxListingBytes)
        return 0;
    text->append(data, bytes);
    return bytes;
}

std::size_t writeToFd(char* data, std::size_t size, std::size_t count, void* target)
{
    std::size_t bytes = size * count;
    return platform::fs::writeAll(*static_cast<int*>(target), std::string_view(data, bytes)) ? bytes : 0;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The umask, read without setting it: setting and restoring it would widen the files
// other threads create meanwhile.
mode_t processUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

void putName(win32_find_data& data, std::string_view name)
{
    // Cut at a UTF-8 character boundary so that the field stays valid text.
    std::size_t length = std::min(name.size(), sizeof data.filename - 1);
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(data.filename, name.data(), length);
    data.filename[length] = '\0';
}

win32_find_data findData(const ftp::ListedEntry& entry)
{
    win32_find_data data;
    data.fileattributes = entry.directory ? n_ftp_size::file_attribute_directory : n_ftp_size::file_attribute_normal;
    data.filesizehigh = static_cast<std::uint32_t>(entry.size >> 32);
    data.filesizelow = static_cast<std::uint32_t>(entry.size & 0xFFFFFFFFu);
    putName(data, entry.name);
    return data;
}

wp::ListDefinition fileInfoDefinition()
{
    wp::ListDefinition d;
    d.name = std::string(kFileInfoListName);
    d.columns = {
        wp::ColumnDefinition{"filename", wp::ColumnType::Text, 260, "filename"},
        wp::ColumnDefinition{"filebytes", wp::ColumnType::Integer, 0, "filebytes"},
    };
    d.sort = "filename A";
    d.texts = {
        wp::BandObject{"filename_t", "header", "文件名", {9, 8, 1100, 64}},
        wp::BandObject{"filebytes_t", "header", "字节数", {1120, 8, 400, 64}},
    };
    d.drawnColumns = {
        wp::BandObject{"filename", "detail", "", {9, 4, 1100, 76}},
        wp::BandObject{"filebytes", "detail", "", {1120, 4, 400, 76}},
    };
    return d;
}

} // namespace

void addFileInfoList()
{
    if (!wp::ListLibrary::find(kFileInfoListName))
        wp::ListLibrary::add(fileInfoDefinition());
}

struct n_ftp_size::Connection {
    CURL* easy = nullptr;
    // Runs the easy handle's requests and keeps the control connection between them.
    CURLM* multi = nullptr;
    std::string base; // ftp://host:port
    std::string user;
    std::string password;
    TimeLimits limits;

    ~Connection()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi); // sends QUIT on a live connection
        ::explicit_bzero(password.data(), password.size());
    }

    // The easy handle set for one request on `urlPath`; the control connection stays.
    void prepare(const std::string& urlPath)
    {
        curl_easy_reset(easy);
        std::string url = base + urlPath;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
        // No signal handlers from a library used on more than one thread; a peer
        // that closes mid-send gives EPIPE, since quillet ignores SIGPIPE from start.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
        // A PASV answer's address is ignored: data goes to the control connection's host.
        curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (limits.replyMs + 999) / 1000));
        curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, limits.replyMs);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    }

    // Runs the prepared request. Once its transfer has begun, a stretch of the stall
    // limit without a byte moved gives it up (libcurl's own low-speed check averages
    // over seconds gone by, so after a burst it would see the stall only seconds late).
    CURLcode perform()
    {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        curl_off_t moved = -1;
        double movedAtMs = 0;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            bool done = false;
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done)
                break;
            curl_off_t pretransfer = 0;
            curl_off_t down = 0;
            curl_off_t up = 0;
            curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
            curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
            if (pretransfer > 0) {
                const double now = steadyMs();
                if (down + up != moved) {
                    moved = down + up;
                    movedAtMs = now;
                } else if (now - movedAtMs >= static_cast<double>(limits.stallMs)) {
                    result = CURLE_OPERATION_TIMEDOUT;
                    break;
                }
            }
            if (curl_multi_poll(multi, nullptr, 0, kProgressCheckMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        // Removed mid-transfer, the request's connections are closed, not kept.
        curl_multi_remove_handle(multi, easy);
        return result;
    }

    // Commands sent after logging in, with no transfer.
    bool quote(const std::vector<std::string>& commands)
    {
        prepare("/");
        curl_slist* list = nullptr;
        for (const std::string& c : commands)
            list = curl_slist_append(list, c.c_str());
        curl_easy_setopt(easy, CURLOPT_QUOTE, list);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        CURLcode rc = perform();
        curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
        return rc == CURLE_OK;
    }

    bool listFolder(const std::string& absolute, std::string& listing)
    {
        prepare(escapePath(easy, absolute, true));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendToString);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &listing);
        return perform() == CURLE_OK;
    }
};

n_ftp_size::n_ftp_size()
    : n_ftp_size(TimeLimits{})
{
}

n_ftp_size::n_ftp_size(TimeLimits limits)
    : m_limits(limits)
{
    initialiseCurl();
    addFileInfoList();
    iul_internethandle = m_nextHandle++;
}

n_ftp_size::~n_ftp_size() = default;

void n_ftp_size::closeConnection()
{
    m_connection.reset();
    m_currentDirectory.clear();
    m_finds.clear();
}

void n_ftp_size::closeFind(std::uint32_t handle) { m_finds.erase(handle); }

bool n_ftp_size::of_ftpconnect(
    std::string_view as_servername, std::string_view as_username, std::string_view as_password, std::int32_t as_ftpport)
{
    // A second connect does not leave the first one open.
    closeConnection();
    iul_ftphandle = 0;
    if (iul_internethandle == 0)
        return false;
    if (as_ftpport < 0 || as_ftpport > 65535 || !safeHost(as_servername) || !safeForCommand(as_username)
        || !safeForCommand(as_password))
        return false;
    auto connection = std::make_unique<Connection>();
    connection->easy = curl_easy_init();
    connection->multi = curl_multi_init();
    if (!connection->easy || !connection->multi)
        return false;
    std::string host(as_servername);
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    connection->base = "ftp://" + host + ":" + std::to_string(as_ftpport == 0 ? 21 : as_ftpport);
    connection->user = std::string(as_username);
    connection->password = std::string(as_password);
    connection->limits = m_limits;

    // Log in now, so that a wrong password or a missing server shows here.
    connection->prepare("/");
    curl_easy_setopt(connection->easy, CURLOPT_NOBODY, 1L);
    if (connection->perform() != CURLE_OK)
        return false;
    char* entry = nullptr;
    curl_easy_getinfo(connection->easy, CURLINFO_FTP_ENTRY_PATH, &entry);
    m_currentDirectory = ftp::absolutePath("/", entry ? std::string_view(entry) : std::string_view("/"));
    m_connection = std::move(connection);
    iul_ftphandle = m_nextHandle++;
    return true;
}

void n_ftp_size::of_disconnect()
{
    closeConnection();
    iul_internethandle = 0;
}

std::int16_t n_ftp_size::of_ftpsetcurrentdirectory(std::string_view as_newdirectory)
{
    if (as_newdirectory.empty() || as_newdirectory.size() >= internet_max_path_length)
        return failure;
    if (!connected() || !safeForCommand(as_newdirectory))
        return failure;
    std::string target = ftp::absolutePath(m_currentDirectory, as_newdirectory);
    if (!m_connection->quote({"CWD " + target}))
        return failure;
    m_currentDirectory = target;
    return success;
}

std::uint32_t n_ftp_size::of_ftpfindfirstfile(std::string_view as_searchfile, std::uint32_t)
{
    if (!connected() || !safeForCommand(as_searchfile))
        return 0;
    std::string_view folder;
    std::string_view pattern = as_searchfile;
    std::size_t slash = as_searchfile.rfind('/');
    if (slash != std::string_view::npos) {
        folder = as_searchfile.substr(0, slash + 1);
        pattern = as_searchfile.substr(slash + 1);
    }
    if (pattern.empty())
        pattern = "*";
    std::string listing;
    if (!m_connection->listFolder(ftp::absolutePath(m_currentDirectory, folder), listing))
        return 0;
    Cursor cursor;
    for (const ftp::ListedEntry& entry : ftp::parseListing(listing))
        if (ftp::matchesPattern(pattern, entry.name))
            cursor.entries.push_back(findData(entry));
    if (cursor.entries.empty())
        return 0;
    istr_win32finddata = cursor.entries.front();
    cursor.next = 1;
    while (m_finds.size() >= kMaxOpenFinds)
        m_finds.erase(m_finds.begin());
    std::uint32_t handle = m_nextHandle++;
    m_finds.emplace(handle, std::move(cursor));
    return handle;
}

std::int16_t n_ftp_size::of_internetfindnextfile()
{
    auto it = m_finds.find(iul_directoryhandle);
    if (it == m_finds.end() || it->second.next >= it->second.entries.size())
        return 0;
    istr_win32finddata = it->second.entries[it->second.next++];
    return 1;
}

bool n_ftp_size::of_isfileattributeset(std::uint16_t aui_attrib) const
{
    if (aui_attrib == 0)
        return false;
    return (istr_win32finddata.fileattributes / aui_attrib) % 2 == 1;
}

std::int16_t n_ftp_size::of_getfileinfo(wp::DataStore& adw_fileinfo)
{
    if (!connected())
        return failure;
    iul_directoryhandle = of_ftpfindfirstfile("*.*", internet_flag_need_file);
    if (iul_directoryhandle == 0)
        return 0;
    adw_fileinfo.setDataObject(kFileInfoListName);
    adw_fileinfo.setTransObject(sqlca);
    do {
        if (of_isfileattributeset(file_attribute_directory))
            continue;
        long row = adw_fileinfo.insertRow(0);
        adw_fileinfo.setItem(row, "filename", wp::Value(std::string(istr_win32finddata.filename)));
        adw_fileinfo.setItem(row, "filebytes", wp::Value(static_cast<double>(istr_win32finddata.filesizelow)));
    } while (of_internetfindnextfile() == 1);
    adw_fileinfo.sort();
    closeFind(iul_directoryhandle);
    return success;
}

bool n_ftp_size::of_ftpfileexists(std::string_view as_filename)
{
    std::string_view name = as_filename;
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name.empty())
        return false;
    std::uint32_t handle = of_ftpfindfirstfile(name, 0);
    if (handle == 0)
        return false;
    closeFind(handle);
    return true;
}

std::int16_t n_ftp_size::of_ftpputfile(
    std::string_view as_localfile, std::string_view as_newfile, std::uint32_t aul_flags)
{
    if (as_localfile.empty() || as_newfile.empty())
        return failure;
    if (!connected() || !safeForCommand(as_newfile))
        return failure;
    std::string local(as_localfile);
    int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure;
    std::FILE* in = ::fdopen(fd, "rb");
    if (!in) {
        ::close(fd);
        return failure;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(in);
        return failure;
    }
    CURL* easy = m_connection->easy;
    m_connection->prepare(escapePath(easy, ftp::absolutePath(m_currentDirectory, as_newfile), false));
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READDATA, in);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    curl_easy_setopt(
        easy, CURLOPT_TRANSFERTEXT, (aul_flags & ftp_transfer_type_mask) == ftp_transfer_type_ascii ? 1L : 0L);
    CURLcode rc = m_connection->perform();
    std::fclose(in);
    return rc == CURLE_OK ? success : failure;
}

std::int16_t n_ftp_size::of_ftpgetfile(std::string_view as_remotefile, std::string_view as_newfile, bool ab_exists,
    std::uint32_t aul_flagsandattributes, std::uint32_t aul_flags)
{
    if (!connected() || as_remotefile.empty() || as_newfile.empty() || !safeForCommand(as_remotefile)
        || as_newfile.find('\0') != std::string_view::npos)
        return failure;
    std::string local(as_newfile);
    struct stat st { };
    if (ab_exists && ::lstat(local.c_str(), &st) == 0)
        return failure;
    std::string temporary = platform::fs::createTemporaryBeside(local);
    if (temporary.empty())
        return failure;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(temporary.c_str());
        return failure;
    }
    CURL* easy = m_connection->easy;
    m_connection->prepare(escapePath(easy, ftp::absolutePath(m_currentDirectory, as_remotefile), false));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToFd);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
    curl_easy_setopt(
        easy, CURLOPT_TRANSFERTEXT, (aul_flags & ftp_transfer_type_mask) == ftp_transfer_type_ascii ? 1L : 0L);
    bool ok = m_connection->perform() == CURLE_OK;
    // The new file gets the usual permissions of a created file, without write
    // permission when the read-only attribute is asked for.
    mode_t mode = 0666 & ~processUmask();
    if (aul_flagsandattributes & file_attribute_readonly)
        mode &= ~static_cast<mode_t>(0222);
    // The fetched bytes are on disk before the file takes the local name.
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return failure;
    }
    // Without replacing: a file that appeared meanwhile is not overwritten.
    if (ab_exists) {
        ok = ::link(temporary.c_str(), local.c_str()) == 0;
        ::unlink(temporary.c_str());
        // A new name the caller is told of: on the disk with its folder.
        return ok && platform::fs::flushFolderOf(local) ? success : failure;
    }
    // The bytes are flushed already; a new name gets its folder flushed as well.
    return platform::fs::commitTemporary(temporary, local, platform::fs::Flush::File) ? success : failure;
}

std::int16_t n_ftp_size::of_ftpgetfile(std::string_view as_remotefile, std::string_view as_newfile)
{
    return of_ftpgetfile(as_remotefile, as_newfile, false, 0, ftp_transfer_type_ascii);
}

bool n_ftp_size::of_ftpdeletefile(std::string_view as_filename)
{
    if (as_filename.empty() || !connected() || !safeForCommand(as_filename))
        return false;
    return m_connection->quote({"DELE " + ftp::absolutePath(m_currentDirectory, as_filename)});
}

std::uint32_t n_ftp_size::of_ftpgetfilesize(std::string_view as_file)
{
    std::uint32_t handle = of_ftpfindfirstfile(as_file, internet_flag_need_file);
    if (handle == 0)
        return 0;
    std::uint32_t size = istr_win32finddata.filesizelow;
    closeFind(handle);
    return size;
}

} // namespace quillet
