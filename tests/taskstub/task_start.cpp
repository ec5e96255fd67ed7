#include "task_start.h"

#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "calendar_rule.h"
#include "task_instances.h"
#include "taskstub_client.h"

static const wchar_t ON_BATTERY_MARKER[] = L"\\on-battery";
static const wchar_t STANDARD_USER_MARKER[] = L"\\standard-user";
static const wchar_t CLOCK_FILE[] = L"\\clock";
static const DWORD SCHED_S_TASK_TERMINATED_STUB = 0x00041306;

// The file's existence is the whole value and its content stays empty. Switching off a marker that
// is not there counts as success, so a caller may do it twice.
static bool SetMarker(const wchar_t* dir, const wchar_t* marker, bool on)
{
    std::wstring path = std::wstring(dir) + marker;
    if (!on) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// A null or empty folder reads as "off", so callers need no check of their own.
static bool HasMarker(const wchar_t* dir, const wchar_t* marker)
{
    return dir && dir[0] && GetFileAttributesW((std::wstring(dir) + marker).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool TaskStubSetOnBattery(const wchar_t* dir, bool onBattery)
{
    return SetMarker(dir, ON_BATTERY_MARKER, onBattery);
}

bool TaskStubOnBattery(const wchar_t* dir)
{
    return HasMarker(dir, ON_BATTERY_MARKER);
}

bool TaskStubSetStandardUser(const wchar_t* dir, bool standardUser)
{
    return SetMarker(dir, STANDARD_USER_MARKER, standardUser);
}

bool TaskStubStandardUser(const wchar_t* dir)
{
    return HasMarker(dir, STANDARD_USER_MARKER);
}

// Builds the one spelling under which an account is kept: "DOMAIN\name", or the bare name where
// the lookup gives no domain, as for Everyone.
static bool StoredName(PSID sid, std::wstring* stored)
{
    wchar_t name[512] = {}, domain[512] = {};
    DWORD nameRoom = 512, domainRoom = 512;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountSidW(nullptr, sid, name, &nameRoom, domain, &domainRoom, &use)) return false;
    *stored = domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
    return true;
}

// Takes either a SID in text form or an account name. The SID form is tried first, and both ways
// end in StoredName, so different spellings of one account give the same sid and the same stored
// name. The outputs mean something only when this returns true.
bool TaskStubResolveUser(const std::wstring& user, std::vector<BYTE>* sid, std::wstring* stored)
{
    if (user.empty()) return false;
    PSID converted = nullptr;
    if (ConvertStringSidToSidW(user.c_str(), &converted)) {
        sid->assign(static_cast<BYTE*>(converted), static_cast<BYTE*>(converted) + GetLengthSid(converted));
        LocalFree(converted);
        return StoredName(sid->data(), stored);
    }
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD sidRoom = sizeof(buffer);
    wchar_t domain[512] = {};
    DWORD domainRoom = 512;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountNameW(nullptr, user.c_str(), buffer, &sidRoom, domain, &domainRoom, &use)) return false;
    // A name can also belong to a domain group, a computer or a deleted account; those are refused
    // here.
    if (use != SidTypeUser && use != SidTypeWellKnownGroup && use != SidTypeAlias) return false;
    sid->assign(buffer, buffer + GetLengthSid(buffer));
    return StoredName(sid->data(), stored);
}

bool TaskStubCallerSid(std::vector<BYTE>* sid)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // TOKEN_USER holds only a pointer to the SID, and the system places the SID itself behind it
    // in the same buffer. Hence the room for the largest SID, and the copy made before the buffer
    // goes out of scope.
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size);
    CloseHandle(token);
    if (!ok) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    sid->assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
    return true;
}

static std::wstring Expand(const std::wstring& text)
{
    // The first call only measures. When it fails, the text is used unexpanded.
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::vector<wchar_t> out(needed + 1);
    ExpandEnvironmentStringsW(text.c_str(), out.data(), needed + 1);
    return out.data();
}

// Leaves *value untouched when the element cannot be read; PlanFromRecord relies on this to see
// missing arguments or a missing folder as empty strings.
static bool ReadField(const wchar_t* xml, const wchar_t* path, std::wstring* value)
{
    static wchar_t text[8192];
    if (!XmlElementText(xml, path, text, 8192)) return false;
    *value = text;
    return true;
}

// The service reads a missing boolean as its default.
static bool ReadBool(const wchar_t* xml, const wchar_t* path, bool fallback)
{
    std::wstring value;
    if (!ReadField(xml, path, &value)) return fallback;
    // The two spellings of true in an XML boolean. Other text that is present, even "TRUE", counts
    // as false and does not bring in the fallback.
    return value == L"true" || value == L"1";
}

// Packs the time into one integer of 100-nanosecond units, so that moments compare with plain <
// and >. No time zone is applied: both sides of a comparison must be on the same clock.
static ULONGLONG Ticks(const SYSTEMTIME& time)
{
    FILETIME file = {};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// The boundary as FILETIME ticks of its own clock; *utc when it names a zone ("Z" or an offset),
// the ticks then of the moment in UTC.
static bool BoundaryTicks(const std::wstring& boundary, ULONGLONG* ticks, bool* utc)
{
    SYSTEMTIME at = {};
    if (!ParseBoundaryMoment(boundary, &at, utc)) return false;
    *ticks = Ticks(at);
    return true;
}

// "2035-03-10T17:15:00" is local time; with "Z" or an offset it is the moment it names.
static bool BoundaryHasPassed(const std::wstring& boundary)
{
    ULONGLONG at = 0;
    bool utc = false;
    // A boundary that cannot be read counts as not passed, so it does not hold back a start.
    if (!BoundaryTicks(boundary, &at, &utc)) return false;
    SYSTEMTIME now = {};
    if (utc)
        GetSystemTime(&now);
    else
        GetLocalTime(&now);
    return Ticks(now) > at;
}

// The same, against a local moment instead of the clock.
static bool BoundaryPassedAt(const std::wstring& boundary, const SYSTEMTIME& localMoment)
{
    ULONGLONG at = 0;
    bool utc = false;
    if (!BoundaryTicks(boundary, &at, &utc)) return false;
    SYSTEMTIME moment = localMoment;
    // The caller's moment is local. For a "Z" boundary it is converted with the machine's current
    // time zone (the null argument), so that both sides are UTC.
    if (utc) TzSpecificLocalTimeToSystemTime(nullptr, &localMoment, &moment);
    // The exact moment counts as passed, which makes a start boundary inclusive and an end
    // boundary exclusive.
    return Ticks(moment) >= at;
}

static std::wstring WithoutQuotes(const std::wstring& path)
{
    // The size test keeps a lone quote from being taken for both the opening and the closing one.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') return path.substr(1, path.size() - 2);
    return path;
}

// What the service checks and does for every start, whatever started it.
static HRESULT PlanFromRecord(const wchar_t* dir, const wchar_t* xml, TaskStartPlan* plan)
{
    // The order decides which code is reported when several reasons apply: disabled comes before
    // battery, and battery before a missing command. A record without the battery setting refuses
    // to start on battery, since its default is true.
    if (!ReadBool(xml, L"Settings/Enabled", true)) return SCHED_E_TASK_DISABLED_STUB;
    if (TaskStubOnBattery(dir) && ReadBool(xml, L"Settings/DisallowStartIfOnBatteries", true))
        return SCHED_E_REFUSED_ON_BATTERY_STUB;
    std::wstring path, arguments, folder;
    if (!ReadField(xml, L"Actions/Exec/Command", &path)) return SCHED_E_TASK_NOT_FOUND_STUB;
    ReadField(xml, L"Actions/Exec/Arguments", &arguments);
    ReadField(xml, L"Actions/Exec/WorkingDirectory", &folder);
    // Quotes come off before expansion and go back on for the command line, so the path is quoted
    // exactly once. Command C:\My Tools\a.exe with arguments /q becomes "C:\My Tools\a.exe" /q,
    // and the space in the path does not split it.
    plan->program = Expand(WithoutQuotes(path));
    arguments = Expand(arguments);
    plan->commandLine = L"\"" + plan->program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Without a working directory of its own the task starts in the system directory, not in the
    // caller's current one.
    if (folder.empty()) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        plan->workingDirectory = system;
    } else {
        plan->workingDirectory = Expand(WithoutQuotes(folder));
    }
    return S_OK;
}

HRESULT TaskStubPlanStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan)
{
    static wchar_t xml[64 * 1024];
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024)) return SCHED_E_TASK_NOT_FOUND_STUB;
    // PlanFromRecord tests this too, but asking here first makes a task that is both disabled and
    // past its end report that it is disabled.
    if (!ReadBool(xml, L"Settings/Enabled", true)) return SCHED_E_TASK_DISABLED_STUB;
    std::wstring end;
    // Measured against the machine's real clock; TaskStubPlanStartAt is the variant that takes the
    // moment from its caller.
    if (ReadField(xml, L"Triggers/TimeTrigger/EndBoundary", &end) && BoundaryHasPassed(end))
        return SCHED_E_PAST_END_BOUNDARY_STUB;
    return PlanFromRecord(dir, xml, plan);
}

// Checks no boundary: the window of each logon trigger has already been judged in
// LogonTriggerFires when the task was picked by TaskStubTasksStartedByLogon.
HRESULT TaskStubPlanLogonStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan)
{
    static wchar_t xml[64 * 1024];
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024)) return SCHED_E_TASK_NOT_FOUND_STUB;
    return PlanFromRecord(dir, xml, plan);
}

// Whether one <LogonTrigger> element starts its task at this user's logon at this moment.
static bool LogonTriggerFires(const std::wstring& trigger, const std::vector<BYTE>& userSid,
                              const SYSTEMTIME& localMoment)
{
    // The text is a single element cut out of the record, so the paths below begin at LogonTrigger
    // and not at Triggers.
    const wchar_t* xml = trigger.c_str();
    std::wstring userId, start, end;
    if (!ReadBool(xml, L"LogonTrigger/Enabled", true)) return false;
    // A trigger without a user fires for anyone's logon. Otherwise the SIDs are compared, not the
    // names, so "name" and "DOMAIN\name" match when they are the same account. A user that no
    // longer resolves does not fire.
    if (ReadField(xml, L"LogonTrigger/UserId", &userId) && !userId.empty()) {
        std::vector<BYTE> sid;
        std::wstring stored;
        if (!TaskStubResolveUser(userId, &sid, &stored) || sid != userSid) return false;
    }
    // With a start of 08:00:00 and an end of 09:00:00, a logon at 08:00:00 fires and one at
    // 09:00:00 does not. An unreadable start keeps the trigger from firing, while an unreadable
    // end sets no limit.
    if (ReadField(xml, L"LogonTrigger/StartBoundary", &start) && !BoundaryPassedAt(start, localMoment)) return false;
    if (ReadField(xml, L"LogonTrigger/EndBoundary", &end) && BoundaryPassedAt(end, localMoment)) return false;
    return true;
}

std::vector<std::wstring> TaskStubTasksStartedByLogon(const wchar_t* dir, const std::wstring& user,
                                                      const SYSTEMTIME& localMoment)
{
    std::vector<std::wstring> started;
    std::vector<BYTE> userSid;
    std::wstring stored;
    // An unknown user starts nothing, not even tasks whose triggers name no user.
    if (!TaskStubResolveUser(user, &userSid, &stored)) return started;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(dir) + L"\\*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return started;
    static wchar_t xml[64 * 1024];
    do {
        std::wstring file = found.cFileName;
        // The folder also holds files ending in .call.xml, which the search pattern matches but
        // which are not task records. "Backup.call.xml" is skipped here; "Backup.xml" loses its
        // last four characters below and gives the task name "Backup".
        if (file.size() > 9 && file.compare(file.size() - 9, 9, L".call.xml") == 0) continue;
        std::wstring name = file.substr(0, file.size() - 4);
        if (!ReadTaskRecord(dir, name.c_str(), xml, 64 * 1024) || !ReadBool(xml, L"Settings/Enabled", true)) continue;
        const std::wstring text = xml;
        const std::wstring close = L"</LogonTrigger>";
        // The search text leaves out the ">" so that an element with attributes is found as well.
        // The closing tag begins with "</" and therefore never matches.
        for (size_t at = text.find(L"<LogonTrigger"); at != std::wstring::npos;
             at = text.find(L"<LogonTrigger", at + 1)) {
            size_t endAt = text.find(close, at);
            if (endAt == std::wstring::npos) break;
            if (LogonTriggerFires(text.substr(at, endAt + close.size() - at), userSid, localMoment)) {
                started.push_back(name);
                // One firing trigger is enough; going on could list the same task twice.
                break;
            }
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return started;
}

struct CloseTarget {
    DWORD processId;
    int closed;
};

static BOOL CALLBACK PostCloseToWindow(HWND window, LPARAM context)
{
    CloseTarget* target = reinterpret_cast<CloseTarget*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == target->processId && PostMessageW(window, WM_CLOSE, 0, 0)) ++target->closed;
    // TRUE keeps the enumeration going, so each top-level window of the process is asked to close
    // and not just the first.
    return TRUE;
}

// Returns true when the process ended within the grace time, false when it had to be terminated.
// The close messages are posted, not sent, so a window that does not respond cannot block the
// caller. The call can take up to twice graceMs.
bool TaskStubEndTask(DWORD processId, HANDLE process, DWORD graceMs)
{
    CloseTarget target = {processId, 0};
    EnumWindows(PostCloseToWindow, reinterpret_cast<LPARAM>(&target));
    if (WaitForSingleObject(process, graceMs) == WAIT_OBJECT_0) return true;
    // The status becomes the exit code of the process, so whoever reads that code can tell a
    // forced end from an ordinary one.
    TerminateProcess(process, SCHED_S_TASK_TERMINATED_STUB);
    // TerminateProcess returns before the process is really gone; this wait gives it time to
    // finish.
    WaitForSingleObject(process, graceMs);
    return false;
}

// A null moment removes the set clock, after which TaskStubNow gives the real time again. The text
// keeps whole seconds only, in the layout that TaskStubNow scans.
bool TaskStubSetClock(const wchar_t* dir, const SYSTEMTIME* localMoment)
{
    std::wstring path = std::wstring(dir) + CLOCK_FILE;
    if (!localMoment) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    char text[32];
    int length = snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", localMoment->wYear, localMoment->wMonth,
                          localMoment->wDay, localMoment->wHour, localMoment->wMinute, localMoment->wSecond);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) && written == DWORD(length);
    CloseHandle(file);
    return ok;
}

SYSTEMTIME TaskStubNow(const wchar_t* dir)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Without a folder, a clock file or readable content the real local time is returned, so a
    // caller gets a usable moment in each case.
    if (!dir || !dir[0]) return now;
    HANDLE file = CreateFileW((std::wstring(dir) + CLOCK_FILE).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return now;
    // Zero-filled, and read with one byte less than its size, so the text is terminated for
    // sscanf.
    char text[32] = {};
    DWORD read = 0;
    bool ok = ReadFile(file, text, sizeof text - 1, &read, nullptr) != FALSE;
    CloseHandle(file);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ok || sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second) != 6) return now;
    // The weekday and the milliseconds stay zero because the file does not hold them; do not take
    // wDayOfWeek from a set clock as the real weekday.
    SYSTEMTIME set = {};
    set.wYear = static_cast<WORD>(year);
    set.wMonth = static_cast<WORD>(month);
    set.wDay = static_cast<WORD>(day);
    set.wHour = static_cast<WORD>(hour);
    set.wMinute = static_cast<WORD>(minute);
    set.wSecond = static_cast<WORD>(second);
    return set;
}

// Goes through the records as TaskStubTasksStartedByLogon does, but asks the calendar rules. A
// disabled task is left out, and a trigger that gives no rule is passed over without affecting the
// task's others.
std::vector<std::wstring> TaskStubTasksDueAt(const wchar_t* dir, const SYSTEMTIME& localMoment)
{
    std::vector<std::wstring> due;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(dir) + L"\\*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return due;
    static wchar_t xml[64 * 1024];
    do {
        std::wstring file = found.cFileName;
        if (file.size() > 9 && file.compare(file.size() - 9, 9, L".call.xml") == 0) continue;
        std::wstring name = file.substr(0, file.size() - 4);
        if (!ReadTaskRecord(dir, name.c_str(), xml, 64 * 1024) || !ReadBool(xml, L"Settings/Enabled", true)) continue;
        std::wstring triggers[48];
        size_t count = 0;
        CalendarTriggersOf(xml, triggers, 48, &count);
        for (size_t i = 0; i < count; ++i) {
            CalendarRule rule;
            if (ReadCalendarRule(triggers[i], &rule) && CalendarRunsAt(rule, localMoment)) {
                due.push_back(name);
                // A task with two triggers due at the same moment is listed once.
                break;
            }
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return due;
}

// Makes the same checks in the same order as TaskStubPlanStart, but reads a calendar trigger's end
// boundary and compares it with the given moment. A start exactly at the end boundary is already
// refused.
HRESULT TaskStubPlanStartAt(const wchar_t* dir, const wchar_t* name, const SYSTEMTIME& localMoment, TaskStartPlan* plan)
{
    static wchar_t xml[64 * 1024];
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024)) return SCHED_E_TASK_NOT_FOUND_STUB;
    if (!ReadBool(xml, L"Settings/Enabled", true)) return SCHED_E_TASK_DISABLED_STUB;
    std::wstring end;
    if (ReadField(xml, L"Triggers/CalendarTrigger/EndBoundary", &end) && BoundaryPassedAt(end, localMoment))
        return SCHED_E_PAST_END_BOUNDARY_STUB;
    return PlanFromRecord(dir, xml, plan);
}

TASK_INSTANCES_POLICY TaskStubInstancesPolicy(const wchar_t* dir, const wchar_t* name)
{
    static wchar_t xml[64 * 1024];
    std::wstring policy;
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024) || !ReadField(xml, L"Settings/MultipleInstancesPolicy", &policy))
        return TASK_INSTANCES_IGNORE_NEW;
    if (policy == L"Parallel") return TASK_INSTANCES_PARALLEL;
    if (policy == L"Queue") return TASK_INSTANCES_QUEUE;
    if (policy == L"StopExisting") return TASK_INSTANCES_STOP_EXISTING;
    return TASK_INSTANCES_IGNORE_NEW;
}

std::wstring TaskStubExecutionTimeLimit(const wchar_t* dir, const wchar_t* name)
{
    static wchar_t xml[64 * 1024];
    std::wstring limit;
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024) || !ReadField(xml, L"Settings/ExecutionTimeLimit", &limit) ||
        limit.empty())
        return L"PT72H";
    return limit;
}

// Stops one noted instance as the service stops a task: its windows closed, then the process ended.
static void StopInstance(const TaskStubInstance& instance, DWORD graceMs)
{
    HANDLE process =
        OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, instance.processId);
    if (!process) return;
    TaskStubEndTask(instance.processId, process, graceMs);
    CloseHandle(process);
}

HRESULT TaskStubAdmitStart(const wchar_t* dir, const wchar_t* name, DWORD graceMs)
{
    std::vector<TaskStubInstance> running = TaskStubRunningInstances(dir, name);
    if (running.empty()) return S_OK;
    switch (TaskStubInstancesPolicy(dir, name)) {
    case TASK_INSTANCES_PARALLEL:
        return S_OK;
    case TASK_INSTANCES_QUEUE:
        return TaskStubQueueStart(dir, name) ? SCHED_S_TASK_QUEUED_STUB : E_FAIL;
    case TASK_INSTANCES_STOP_EXISTING:
        for (const TaskStubInstance& instance : running) StopInstance(instance, graceMs);
        return S_OK;
    default:
        return SCHED_E_ALREADY_RUNNING_STUB;
    }
}

// The parts of an xs:duration without a sign, "P1Y2M3DT4H5M6.5S"; false when it is none.
struct DurationParts {
    long long years, months, days, hours, minutes;
    double seconds;
};

static bool ReadDuration(const std::wstring& text, DurationParts* parts)
{
    *parts = DurationParts{0, 0, 0, 0, 0, 0.0};
    if (text.size() < 3 || text[0] != L'P' || text.back() == L'T') return false;
    bool inTime = false;
    const wchar_t* order = L"YMD";
    size_t at = 1;
    while (at < text.size()) {
        if (text[at] == L'T') {
            if (inTime) return false;
            inTime = true;
            order = L"HMS";
            ++at;
            continue;
        }
        size_t digits = at;
        while (digits < text.size() && (iswdigit(text[digits]) || text[digits] == L'.')) ++digits;
        if (digits == at || digits == text.size()) return false;
        std::wstring number = text.substr(at, digits - at);
        wchar_t unit = text[digits];
        const wchar_t* slot = wcschr(order, unit);
        if (!slot || !*slot) return false;
        if (number.find(L'.') != std::wstring::npos && !(inTime && unit == L'S')) return false;
        if (!inTime) {
            long long value = _wtoi64(number.c_str());
            (unit == L'Y' ? parts->years : unit == L'M' ? parts->months : parts->days) = value;
        } else if (unit == L'S') {
            parts->seconds = _wtof(number.c_str());
        } else {
            (unit == L'H' ? parts->hours : parts->minutes) = _wtoi64(number.c_str());
        }
        order = slot + 1;
        at = digits + 1;
    }
    return true;
}

bool TaskStubLimitDeadline(const std::wstring& limit, ULONGLONG startedAt, ULONGLONG* deadline)
{
    DurationParts parts;
    if (!ReadDuration(limit, &parts)) return false;
    if (parts.years == 0 && parts.months == 0 && parts.days == 0 && parts.hours == 0 && parts.minutes == 0 &&
        parts.seconds == 0.0)
        return false;
    FILETIME file = {static_cast<DWORD>(startedAt), static_cast<DWORD>(startedAt >> 32)};
    SYSTEMTIME start = {};
    if (!FileTimeToSystemTime(&file, &start)) return false;
    long long month = start.wMonth - 1 + parts.months + 12 * parts.years;
    start.wYear = static_cast<WORD>(start.wYear + month / 12);
    start.wMonth = static_cast<WORD>(month % 12 + 1);
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (start.wYear % 4 == 0 && start.wYear % 100 != 0) || start.wYear % 400 == 0;
    int last = DAYS[start.wMonth - 1] + (start.wMonth == 2 && leap ? 1 : 0);
    if (start.wDay > last) start.wDay = static_cast<WORD>(last);
    ULONGLONG ticks = Ticks(start);
    ticks += static_cast<ULONGLONG>(((parts.days * 24 + parts.hours) * 60 + parts.minutes) * 60) * 10000000ULL;
    ticks += static_cast<ULONGLONG>(parts.seconds * 10000000.0);
    *deadline = ticks;
    return true;
}

std::vector<std::wstring> TaskStubStoredTaskNames(const wchar_t* dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(dir) + L"\\*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring file = found.cFileName;
        if (file.size() > 9 && file.compare(file.size() - 9, 9, L".call.xml") == 0) continue;
        names.push_back(file.substr(0, file.size() - 4));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::vector<std::wstring> TaskStubTimePasses(const wchar_t* dir, LONGLONG seconds, DWORD graceMs)
{
    std::vector<std::wstring> stopped;
    ULONGLONG later = Ticks(TaskStubNow(dir)) + static_cast<ULONGLONG>(seconds) * 10000000ULL;
    FILETIME file = {static_cast<DWORD>(later), static_cast<DWORD>(later >> 32)};
    SYSTEMTIME moved = {};
    FileTimeToSystemTime(&file, &moved);
    TaskStubSetClock(dir, &moved);
    for (const std::wstring& name : TaskStubStoredTaskNames(dir)) {
        std::wstring limit = TaskStubExecutionTimeLimit(dir, name.c_str());
        for (const TaskStubInstance& instance : TaskStubRunningInstances(dir, name.c_str())) {
            ULONGLONG deadline = 0;
            if (!TaskStubLimitDeadline(limit, instance.startedAt, &deadline) || deadline > later) continue;
            StopInstance(instance, graceMs);
            stopped.push_back(name);
        }
    }
    return stopped;
}

HRESULT TaskStubPlanQueuedStart(const wchar_t* dir, const wchar_t* name, TaskStartPlan* plan)
{
    static wchar_t xml[64 * 1024];
    if (!ReadTaskRecord(dir, name, xml, 64 * 1024)) return SCHED_E_TASK_NOT_FOUND_STUB;
    return PlanFromRecord(dir, xml, plan);
}
