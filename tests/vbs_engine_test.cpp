// The VBScript as Wine's own script engine runs it against the stand-in Task Scheduler:
// the task it registers must carry the message exactly as typed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "harness/moment.h"
#include "harness/task_records.h"
#include "scripts/script_files.h"
#include "scripts/script_text.h"

static const wchar_t DISPLAY_TIME[] = L"2026 12 24 18:00:00";
static const wchar_t PROGRAM_PATH[] = L"C:\\Program Files (x86)\\100% sure & \"fine\"\\Calendar.exe";

class VbsEngine : public ::testing::Test {
protected:
    ScriptValues Values(const std::wstring& message, const std::wstring& stamp)
    {
        arguments_ = std::wstring(L"-") + DISPLAY_TIME + L" -" + message;
        stamp_ = stamp;
        user_ = ThisUserAsStored();
        return ScriptValues{L"Start Alert at a certain time",
                            L"Orvanta",
                            L"2026-12-24T18:00:00",
                            L"2027-01-23T18:00:00",
                            PROGRAM_PATH,
                            arguments_.c_str(),
                            stamp_.c_str(),
                            user_.c_str()};
    }

    // Writes the script as the program does and runs it with the VBScript engine; 0 means it ran
    // without a script error. (Wine's wscript reads no Unicode script files and hides errors.)
    void Run(const std::wstring& script)
    {
        std::wstring path = scheduler_.Folder() + L"\\scr1.vbs";
        ASSERT_EQ(SCRIPT_FILE_WRITTEN,
                  WriteScriptFile(path.c_str(), script.c_str(), script.size(), SCRIPT_UTF16LE_BOM));
        ASSERT_EQ(0, RunAndWait(L"\"" + ui::TestFolder() + L"vbshost.exe\" \"" + path + L"\"", 120000));
    }

    StandInScheduler scheduler_;
    std::wstring arguments_, stamp_, user_;
};

static std::wstring WithBlanksForControls(std::wstring text)
{
    for (wchar_t& c : text)
        if (c < 0x20 || c == 0x7F) c = L' ';
    return text;
}

TEST_F(VbsEngine, RegistersTheWholeTask)
{
    ASSERT_TRUE(scheduler_.Ok());
    static wchar_t script[SCRIPT_ROOM];
    size_t length = BuildVbsScript(Values(L"Buy bread", L"20261224180000"), script, SCRIPT_ROOM);
    Run(std::wstring(script, length));
    const std::wstring task = L"20261224180000";
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } fields[] = {
        {L"RegistrationInfo/Author", L"Orvanta"},
        {L"RegistrationInfo/Description", L"Start Alert at a certain time"},
        {L"Principals/Principal/LogonType", L"InteractiveToken"},
        {L"Settings/Enabled", L"true"},
        {L"Settings/StartWhenAvailable", L"true"},
        {L"Settings/Hidden", L"false"},
        {L"Settings/DeleteExpiredTaskAfter", L"PT10M"},
        {L"Settings/DisallowStartIfOnBatteries", L"false"},
        {L"Settings/StopIfGoingOnBatteries", L"false"},
        {L"Triggers/TimeTrigger@id", L"TimeTriggerId"},
        {L"Triggers/TimeTrigger/StartBoundary", L"2026-12-24T18:00:00"},
        {L"Triggers/TimeTrigger/EndBoundary", L"2027-01-23T18:00:00"},
        {L"Triggers/TimeTrigger/Enabled", L"true"},
        {L"Triggers/TimeTrigger/ExecutionTimeLimit", L"<absent>"},
        {L"Actions/Exec/Command", PROGRAM_PATH},
        {L"Actions/Exec/Arguments", L"-2026 12 24 18:00:00 -Buy bread"},
    };
    for (const auto& field : fields) EXPECT_EQ(field.expected, scheduler_.Field(task, field.path)) << field.path;
    // The logon trigger beside it, for the user, over the same 30 days; the record within the task schema.
    EXPECT_EQ(L"", AlertTriggerFaults(scheduler_.Record(task), Moment(2026, 12, 24, 18, 0, 0), ThisUserAsStored()));
    EXPECT_EQ(L"3", scheduler_.CallField(task, L"Registration/LogonType"));
    EXPECT_EQ(L"2", scheduler_.CallField(task, L"Registration/Flags"));
}

TEST_F(VbsEngine, HardMessagesArriveExactly)
{
    ASSERT_TRUE(scheduler_.Ok());
    const wchar_t* messages[] = {
        L"",
        L"\"",
        L"say \"hi\" twice \"\"",
        L"Check the back-up - now -",
        L"$HOME $(x) `n",
        L"100% done %PATH% %%",
        L"Tom & Jerry && | > < ^",
        L"it's 'quoted'",
        L"\x0416\x0438\x0437\x043D\x044C \x6F22\x5B57 \x05E9\x05DC\x05D5\x05DD \xD83D\xDD14",
        L"\x201C"
        L"curly\x201D \x2018single\x2019",
        L"line\r\nbreak\ttab",
        L"_ continued\r\n: Rem x ' comment",
        L"\"\r\nWScript.Quit 1 '",
        L"`\"; Remove-Item x; \"",
        L"x\x2028y\x2029z\x0085w",
        L"12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345",
    };
    static wchar_t script[SCRIPT_ROOM];
    int index = 0;
    for (const wchar_t* message : messages) {
        std::wstring stamp = L"2026122418" + std::to_wstring(1000 + index++);
        size_t length = BuildVbsScript(Values(message, stamp), script, SCRIPT_ROOM);
        Run(std::wstring(script, length));
        EXPECT_EQ(L"-2026 12 24 18:00:00 -" + WithBlanksForControls(message),
                  scheduler_.Field(stamp, L"Actions/Exec/Arguments"))
            << "message [" << message << "]";
    }
}

// One script holding a thousand literals of random text, each registering a task of its own:
// a script error anywhere stops it, so every record present and equal means no error at all.
TEST_F(VbsEngine, ThousandRandomMessagesArriveExactly)
{
    ASSERT_TRUE(scheduler_.Ok());
    const int COUNT = 1000;
    std::mt19937 random(20261216);
    const wchar_t alphabet[] =
        L" \"'`$%&|<>^()_-:;,.!?=+*/\\#@~[]{}aZ09\t\r\n\x00E9\x0416\x6F22\x201C\x201D\x2018\x2019\x2028\x007F";
    const size_t letters = sizeof(alphabet) / sizeof(wchar_t) - 1;
    static wchar_t script[SCRIPT_ROOM];
    std::wstring batch, prologue;
    std::vector<std::wstring> messages;
    for (int i = 0; i < COUNT; ++i) {
        std::wstring message;
        for (int n = std::uniform_int_distribution<int>(0, 95)(random); n > 0; --n) {
            wchar_t c = alphabet[std::uniform_int_distribution<size_t>(0, letters - 1)(random)];
            message += c;
        }
        messages.push_back(message);
        std::wstring stamp = L"2027" + std::to_wstring(100000000 + i);
        std::wstring text(script, BuildVbsScript(Values(message, stamp), script, SCRIPT_ROOM));
        // The script's lines from the arguments to the registration are what each task needs;
        // the lines before them set up the definition once.
        size_t arguments = text.find(L"Action.Arguments = ");
        size_t registration = text.find(L"settings.StartWhenAvailable = True\r\n", arguments);
        if (i == 0) prologue = text.substr(0, arguments);
        batch += text.substr(arguments, registration - arguments);
    }
    Run(prologue + batch);
    int different = 0;
    for (int i = 0; i < COUNT; ++i) {
        std::wstring stamp = L"2027" + std::to_wstring(100000000 + i);
        std::wstring expected = L"-2026 12 24 18:00:00 -" + WithBlanksForControls(messages[i]);
        std::wstring recorded = scheduler_.Field(stamp, L"Actions/Exec/Arguments");
        if (recorded != expected && different++ < 5)
            ADD_FAILURE() << "message " << i << " [" << messages[i] << "] recorded [" << recorded << "]";
    }
    EXPECT_EQ(0, different);
}
