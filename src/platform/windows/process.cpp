#include "platform/process.h"

#include "base/cleanup.h"
#include "base/quoting.h"
#include "base/text.h"
#include "platform/environment.h"
#include "platform/windows/win32.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <map>

namespace helmwise::platform {
namespace {

IoResult<Path> find_program(Path program) {
    if (program.has_parent_path())
        return program.make_preferred();

    std::vector<Path> folders;
    const auto search_path = environment_text("PATH").value_or("");
    for (const auto entry : split(search_path, ";"))
        folders.push_back(to_path(replace_all(entry, "\"", "")));
    if (const auto windows = environment_path("SystemRoot"))
        folders.insert(folders.end(), {*windows / "System32", *windows, *windows / "System32/WindowsPowerShell/v1.0"});

    for (const auto& folder : folders)
        if (auto candidate = folder / program; folder.is_absolute() && is_file(candidate))
            return candidate.make_preferred();
    return os_failure(ERROR_FILE_NOT_FOUND);
}

bool is_cmd(const Path& program) {
    return equals_ignore_ascii_case(to_text(program.filename()), "cmd.exe");
}

ProcessCommand prepared_for_cmd(ProcessCommand command) {
    // Windows would hand a batch file to cmd.exe by itself, with the arguments quoted for an ordinary program.
    if (is_one_of(to_ascii_lower(to_text(command.program.extension())), {".bat", ".cmd"})) {
        command.arguments.insert(command.arguments.begin(), {"/c", to_text(command.program.make_preferred())});
        command.program = "cmd.exe";
    }
    if (is_cmd(command.program))
        command.environment.emplace_back(cmd_percent_variable, "%");
    return command;
}

std::wstring command_line(const Path& program, std::span<const std::string> arguments) {
    const auto rest = is_cmd(program) ? cmd_command_line(arguments) : windows_command_line(arguments);
    return L'"' + program.native() + L'"' + (rest.empty() ? L"" : L" " + to_wide(rest));
}

/// "NAME=value" texts, each ended by a NUL, sorted by name without regard to case.
std::wstring environment_block(const ProcessCommand& command) {
    const auto before = [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    };
    std::map<std::wstring, std::wstring, decltype(before)> variables;
    const Owned<wchar_t, FreeEnvironmentStringsW> inherited(GetEnvironmentStringsW());
    for (std::wstring_view entry = inherited.get(); !entry.empty(); entry = entry.data() + entry.size() + 1) {
        // The names of the drives' working folders begin with "=".
        if (const auto equals = entry.find(L'=', 1); equals != entry.npos)
            variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    variables.erase(to_wide(api_key_variable));
    for (const auto& [name, value] : command.environment) {
        variables.erase(to_wide(name));
        if (value)
            variables.emplace(to_wide(name), to_wide(*value));
    }

    std::wstring block;
    for (const auto& [name, value] : variables)
        block += name + L'=' + value + L'\0';
    return block + L'\0';
}

/// A child's three standard handles. Naming them as all that it inherits keeps children that start at the same
/// moment from holding each other's pipes open.
class StandardHandles {
public:
    StandardHandles() = default;
    StandardHandles(const StandardHandles&) = delete;
    ~StandardHandles() {
        if (attributes_)
            DeleteProcThreadAttributeList(attributes_);
    }

    IoResult<> attach(STARTUPINFOEXW& startup, const File* output, const File* errors) {
        const auto nowhere =
            TRY(owned(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr)));
        for (const File* file : {static_cast<const File*>(nullptr), output, errors}) {
            HANDLE copy = nullptr;
            TRY(check(DuplicateHandle(GetCurrentProcess(), file ? raw(file->native()) : raw(nowhere),
                                      GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)));
            owners_.push_back(TRY(owned(copy)));
            handles_.push_back(copy);
        }

        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        memory_.resize(size);
        const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
        TRY(check(InitializeProcThreadAttributeList(attributes, 1, 0, &size)));
        startup.lpAttributeList = attributes_ = attributes;
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = handles_[0];
        startup.StartupInfo.hStdOutput = handles_[1];
        startup.StartupInfo.hStdError = handles_[2];
        return check(UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                               handles_.size() * sizeof(HANDLE), nullptr, nullptr));
    }

private:
    std::vector<Handle> owners_;
    std::vector<HANDLE> handles_;
    std::vector<std::byte> memory_;
    LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

} // namespace

IoResult<Pipe> Pipe::create() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    TRY(check(CreatePipe(&read_end, &write_end, nullptr, 64 * 1024)));
    return Pipe{File(*owned(read_end)), File(*owned(write_end))};
}

IoResult<Child> Child::start(const ProcessCommand& wanted, const File* output, const File* errors) {
    const auto command = prepared_for_cmd(wanted);
    const auto program = TRY(find_program(command.program));
    auto line = command_line(program, command.arguments);
    auto environment = environment_block(command);

    STARTUPINFOEXW startup{.StartupInfo = {.cb = sizeof(STARTUPINFOW)}};
    StandardHandles standard_handles;
    const bool redirected = output || errors;
    if (redirected)
        TRY(standard_handles.attach(startup, output, errors));

    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (command.hidden ? CREATE_NO_WINDOW : 0) |
                        (redirected ? EXTENDED_STARTUPINFO_PRESENT : 0);
    PROCESS_INFORMATION started;
    TRY(check(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, redirected, flags, environment.data(),
                             command.working_folder ? command.working_folder->c_str() : nullptr, &startup.StartupInfo,
                             &started)));
    CloseHandle(started.hThread);
    return Child(started.dwProcessId, TRY(owned(started.hProcess)));
}

Child::~Child() = default;

IoResult<std::optional<int>> Child::wait_for(Duration limit) {
    const auto timeout = static_cast<DWORD>(std::clamp<Duration::rep>(limit.count(), 0, INFINITE));
    if (const DWORD state = WaitForSingleObject(raw(handle_), timeout); state != WAIT_TIMEOUT) {
        DWORD code = 0;
        TRY(check(state == WAIT_OBJECT_0 && GetExitCodeProcess(raw(handle_), &code)));
        exit_code_ = static_cast<int>(code);
    }
    return exit_code_;
}

void Child::kill() {
    if (TerminateProcess(raw(handle_), 1))
        std::ignore = wait_for(5s);
}

std::vector<RunningProcess> running_processes() {
    const auto snapshot = owned(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return {};
    std::vector<RunningProcess> processes;
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (BOOL more = Process32FirstW(raw(*snapshot), &entry); more; more = Process32NextW(raw(*snapshot), &entry))
        processes.push_back({entry.th32ProcessID, from_wide(entry.szExeFile)});
    return processes;
}

std::optional<std::vector<std::string>> process_arguments(ProcessId) {
    return std::nullopt;
}

std::string program_file_name(std::string_view name) {
    return fmt::format("{}.exe", name);
}

std::optional<Path> process_image_path(ProcessId process) {
    const auto handle = owned(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    DWORD size = 32'768;
    std::wstring image(size, L'\0');
    if (!handle || !QueryFullProcessImageNameW(raw(*handle), 0, image.data(), &size))
        return std::nullopt;
    return image.substr(0, size);
}

bool process_exists(ProcessId process) {
    const auto handle = owned(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle)
        return handle.error().kind == IoError::Kind::access_denied;
    // One that ended stays while somebody holds it.
    DWORD code = 0;
    return GetExitCodeProcess(raw(*handle), &code) && code == STILL_ACTIVE;
}

ProcessId current_process_id() {
    return GetCurrentProcessId();
}

std::vector<std::string> command_line_arguments() {
    int count = 0;
    const Owned<wchar_t*, LocalFree> words(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i)
        arguments.push_back(from_wide(words.get()[i]));
    return arguments;
}

} // namespace helmwise::platform
