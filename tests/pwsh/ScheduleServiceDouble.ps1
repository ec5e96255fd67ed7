# A recording double of the Task Scheduler's scripting object "Schedule.Service", for real
# PowerShell runs of the registration script. Loaded as the profile of the run (or dot-sourced),
# it puts a function New-Object in front of the cmdlet: "New-Object -ComObject Schedule.Service"
# gets the double, every other call goes to the cmdlet.
#
# The objects have only the properties and methods that the real ones have, typed as theirs are,
# so a script that sets anything else fails as it would on Windows. RegisterTaskDefinition refuses
# what the Task Scheduler service refuses, with the service's error codes (the same checks as the
# COM stand-in in tests/taskstub), and a registration that passes is written to the file that
# $env:SCHEDULE_DOUBLE_RECORD names: one property a line, its name, a tab, and its value as
# UTF-16 code units in hexadecimal (so any text survives). $env:TASKSTUB_FAIL makes a step fail
# as it makes the stand-in's: "Connect=80070005;RegisterTaskDefinition=80041318", or "Connect=80070005@pwsh" for
# the double alone. $env:SCHEDULE_DOUBLE_TASKS names the stand-in's record folder (a Linux path):
# a task recorded there (<name>.xml, or <name>.arriving, which the stand-in's next registration makes
# a task) exists, and TASK_CREATE without TASK_UPDATE of its name is refused as the service refuses it.

$global:ScheduleDoubleCodes = @{
    InvalidValue  = 0x80041318  # the definition holds a value in the wrong format or out of range
    MissingNode   = 0x80041319  # the definition lacks an element that another one requires
    InvalidName   = 0x8007007B  # the task name holds a character that a file name cannot
    AlreadyExists = 0x800700B7
    NotFound      = 0x80070002
    PathNotFound  = 0x80070003
    NotConnected  = 0x800704E3
    InvalidArg    = 0x80070057
    LogonFailure  = 0x8007052E  # a logon type that needs a password got none
    NotImpl       = 0x80004001
}

function ScheduleDoubleFail([int]$hresult, [string]$what) {
    throw [System.Runtime.InteropServices.COMException]::new(
        ('{0} (0x{1:X8})' -f $what, $hresult), $hresult)
}

# The HRESULT that $env:TASKSTUB_FAIL gives a step, or 0. A part "Step=hex@name" is meant only for
# the process of that name; here the name is "pwsh".
function ScheduleDoubleFault([string]$step) {
    foreach ($part in "$env:TASKSTUB_FAIL".Split(';')) {
        $target = $part.Split('@')
        if ($target.Count -eq 2 -and $target[1] -ne 'pwsh') { continue }
        $pair = $target[0].Split('=')
        if ($pair.Count -eq 2 -and $pair[0] -eq $step) {
            return [int][System.Convert]::ToUInt32($pair[1], 16)
        }
    }
    return 0
}

function ScheduleDoubleCheckStep([string]$step) {
    $hr = ScheduleDoubleFault $step
    if ($hr -ne 0) { ScheduleDoubleFail $hr "$step refused" }
}

# xs:dateTime as the service reads a boundary: date, 'T', time, optional fraction and zone.
function Test-ScheduleDoubleDateTime([string]$text) {
    if ($text -cnotmatch '^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\.[0-9]+)?(Z|[+-]([0-9]{2}):([0-9]{2}))?$') {
        return $false
    }
    $year = [int]$Matches[1]; $month = [int]$Matches[2]; $day = [int]$Matches[3]
    if ($year -lt 1 -or $month -lt 1 -or $month -gt 12 -or $day -lt 1) { return $false }
    if ($day -gt [DateTime]::DaysInMonth($year, $month)) { return $false }
    if ([int]$Matches[4] -gt 23 -or [int]$Matches[5] -gt 59 -or [int]$Matches[6] -gt 59) { return $false }
    if ($Matches[9] -and ([int]$Matches[9] -gt 14 -or [int]$Matches[10] -gt 59)) { return $false }
    return $true
}

# xs:duration without a sign, as the service reads one: at least one part, and a 'T' only before
# a time part.
function Test-ScheduleDoubleDuration([string]$text) {
    if ($text -cnotmatch '^P([0-9]+Y)?([0-9]+M)?([0-9]+D)?(T([0-9]+H)?([0-9]+M)?([0-9]+(\.[0-9]+)?S)?)?$') { return $false }
    if ($text -ceq 'P' -or $text.EndsWith('T')) { return $false }
    return $true
}

class ScheduleDoubleRegistrationInfo {
    [string]$Description = ''
    [string]$Author = ''
    [string]$Version = ''
    [string]$Date = ''
    [string]$Documentation = ''
    [string]$URI = ''
    [string]$Source = ''
    [object]$SecurityDescriptor = $null
}

class ScheduleDoublePrincipal {
    [string]$Id = 'Author'
    [string]$DisplayName = ''
    [string]$UserId = ''
    [int]$LogonType = 0
    [string]$GroupId = ''
    [int]$RunLevel = 0
}

class ScheduleDoubleIdleSettings {
    [string]$IdleDuration = ''
    [string]$WaitTimeout = ''
    [bool]$StopOnIdleEnd = $true
    [bool]$RestartOnIdle = $false
}

class ScheduleDoubleSettings {
    [bool]$AllowDemandStart = $true
    [string]$RestartInterval = ''
    [int]$RestartCount = 0
    [int]$MultipleInstances = 2
    [bool]$StopIfGoingOnBatteries = $true
    [bool]$DisallowStartIfOnBatteries = $true
    [bool]$AllowHardTerminate = $true
    [bool]$StartWhenAvailable = $false
    [bool]$RunOnlyIfNetworkAvailable = $false
    [string]$ExecutionTimeLimit = 'PT72H'
    [bool]$Enabled = $true
    [string]$DeleteExpiredTaskAfter = ''
    [int]$Priority = 7
    [int]$Compatibility = 2
    [bool]$Hidden = $false
    [ScheduleDoubleIdleSettings]$IdleSettings = [ScheduleDoubleIdleSettings]::new()
    [bool]$RunOnlyIfIdle = $false
    [bool]$WakeToRun = $false
}

class ScheduleDoubleRepetition {
    [string]$Interval = ''
    [string]$Duration = ''
    [bool]$StopAtDurationEnd = $false
}

class ScheduleDoubleTimeTrigger {
    [int]$Type = 1
    [string]$Id = ''
    [ScheduleDoubleRepetition]$Repetition = [ScheduleDoubleRepetition]::new()
    [string]$ExecutionTimeLimit = ''
    [string]$StartBoundary = ''
    [string]$EndBoundary = ''
    [bool]$Enabled = $true
    [string]$RandomDelay = ''
}

class ScheduleDoubleLogonTrigger {
    [int]$Type = 9
    [string]$Id = ''
    [ScheduleDoubleRepetition]$Repetition = [ScheduleDoubleRepetition]::new()
    [string]$ExecutionTimeLimit = ''
    [string]$StartBoundary = ''
    [string]$EndBoundary = ''
    [bool]$Enabled = $true
    [string]$Delay = ''
    [string]$UserId = ''
}

# The calendar triggers: daily (2), weekly (3) and monthly (4), with the documented defaults.
class ScheduleDoubleDailyTrigger {
    [int]$Type = 2
    [string]$Id = ''
    [ScheduleDoubleRepetition]$Repetition = [ScheduleDoubleRepetition]::new()
    [string]$ExecutionTimeLimit = ''
    [string]$StartBoundary = ''
    [string]$EndBoundary = ''
    [bool]$Enabled = $true
    [int16]$DaysInterval = 1
    [string]$RandomDelay = ''
}

class ScheduleDoubleWeeklyTrigger {
    [int]$Type = 3
    [string]$Id = ''
    [ScheduleDoubleRepetition]$Repetition = [ScheduleDoubleRepetition]::new()
    [string]$ExecutionTimeLimit = ''
    [string]$StartBoundary = ''
    [string]$EndBoundary = ''
    [bool]$Enabled = $true
    [int16]$DaysOfWeek = 0
    [int16]$WeeksInterval = 1
    [string]$RandomDelay = ''
}

class ScheduleDoubleMonthlyTrigger {
    [int]$Type = 4
    [string]$Id = ''
    [ScheduleDoubleRepetition]$Repetition = [ScheduleDoubleRepetition]::new()
    [string]$ExecutionTimeLimit = ''
    [string]$StartBoundary = ''
    [string]$EndBoundary = ''
    [bool]$Enabled = $true
    [int]$DaysOfMonth = 0
    [int16]$MonthsOfYear = 0
    [bool]$RunOnLastDayOfMonth = $false
    [string]$RandomDelay = ''
}

class ScheduleDoubleExecAction {
    [string]$Id = ''
    [int]$Type = 0
    [string]$Path = ''
    [string]$Arguments = ''
    [string]$WorkingDirectory = ''
}

class ScheduleDoubleTriggers {
    hidden [System.Collections.ArrayList]$items = [System.Collections.ArrayList]::new()
    [int]$Count = 0
    [object] Item([int]$index) { return $this.items[$index - 1] }
    [object] Create([int]$type) {
        if ($type -notin 1, 2, 3, 4, 9) { ScheduleDoubleFail $global:ScheduleDoubleCodes.NotImpl "trigger type $type" }
        ScheduleDoubleCheckStep 'CreateTrigger'
        $trigger = switch ($type) {
            1 { [ScheduleDoubleTimeTrigger]::new() }
            2 { [ScheduleDoubleDailyTrigger]::new() }
            3 { [ScheduleDoubleWeeklyTrigger]::new() }
            4 { [ScheduleDoubleMonthlyTrigger]::new() }
            9 { [ScheduleDoubleLogonTrigger]::new() }
        }
        [void]$this.items.Add($trigger)
        $this.Count = $this.items.Count
        return $trigger
    }
    [void] Clear() { $this.items.Clear(); $this.Count = 0 }
}

class ScheduleDoubleActions {
    hidden [System.Collections.ArrayList]$items = [System.Collections.ArrayList]::new()
    [int]$Count = 0
    [string]$Context = 'Author'
    [object] Item([int]$index) { return $this.items[$index - 1] }
    [object] Create([int]$type) {
        if ($type -ne 0) { ScheduleDoubleFail $global:ScheduleDoubleCodes.NotImpl "action type $type" }
        ScheduleDoubleCheckStep 'CreateAction'
        $action = [ScheduleDoubleExecAction]::new()
        [void]$this.items.Add($action)
        $this.Count = $this.items.Count
        return $action
    }
    [void] Clear() { $this.items.Clear(); $this.Count = 0 }
}

class ScheduleDoubleDefinition {
    [ScheduleDoubleRegistrationInfo]$RegistrationInfo = [ScheduleDoubleRegistrationInfo]::new()
    [ScheduleDoubleTriggers]$Triggers = [ScheduleDoubleTriggers]::new()
    [ScheduleDoubleSettings]$Settings = [ScheduleDoubleSettings]::new()
    [string]$Data = ''
    [ScheduleDoublePrincipal]$Principal = [ScheduleDoublePrincipal]::new()
    [ScheduleDoubleActions]$Actions = [ScheduleDoubleActions]::new()
}

class ScheduleDoubleRegisteredTask {
    [string]$Name
    [string]$Path
    [ScheduleDoubleDefinition]$Definition
}

class ScheduleDoubleFolder {
    [string]$Name = '\'
    [string]$Path = '\'
    [object] RegisterTaskDefinition([object]$path, [object]$definition, [int]$flags, [object]$userId,
                                    [object]$password, [int]$logonType) {
        return $this.RegisterTaskDefinition($path, $definition, $flags, $userId, $password, $logonType, $null)
    }
    [object] RegisterTaskDefinition([object]$path, [object]$definition, [int]$flags, [object]$userId,
                                    [object]$password, [int]$logonType, [object]$sddl) {
        ScheduleDoubleCheckStep 'RegisterTaskDefinition'
        $taskName = ScheduleDoubleCheckRegistration $path $definition $flags $userId $password $logonType
        ScheduleDoubleRecord $taskName $definition $flags $userId $password $logonType $sddl
        $task = [ScheduleDoubleRegisteredTask]::new()
        $task.Name = $taskName
        $task.Path = '\' + $taskName
        $task.Definition = $definition
        return $task
    }
}

class ScheduleDoubleService {
    [bool]$Connected = $false
    [string]$TargetServer = ''
    [int]$HighestVersion = 0x00010002
    [void] Connect() { $this.Connect($null, $null, $null, $null) }
    [void] Connect([object]$server) { $this.Connect($server, $null, $null, $null) }
    [void] Connect([object]$server, [object]$user) { $this.Connect($server, $user, $null, $null) }
    [void] Connect([object]$server, [object]$user, [object]$domain) { $this.Connect($server, $user, $domain, $null) }
    [void] Connect([object]$server, [object]$user, [object]$domain, [object]$password) {
        ScheduleDoubleCheckStep 'Connect'
        $this.Connected = $true
    }
    [object] GetFolder([string]$path) {
        ScheduleDoubleCheckStep 'GetFolder'
        if (-not $this.Connected) { ScheduleDoubleFail $global:ScheduleDoubleCodes.NotConnected 'not connected' }
        if ($path -ne '\' -and $path -ne '') { ScheduleDoubleFail $global:ScheduleDoubleCodes.PathNotFound $path }
        return [ScheduleDoubleFolder]::new()
    }
    [object] NewTask([int]$flags) {
        ScheduleDoubleCheckStep 'NewTask'
        if (-not $this.Connected) { ScheduleDoubleFail $global:ScheduleDoubleCodes.NotConnected 'not connected' }
        if ($flags -ne 0) { ScheduleDoubleFail $global:ScheduleDoubleCodes.InvalidArg "NewTask($flags)" }
        return [ScheduleDoubleDefinition]::new()
    }
}

# Whether the stand-in's store holds a task of this name (task names are digits and hyphens, or
# plain words: no case to fold).
function ScheduleDoubleTaskExists([string]$name) {
    $folder = "$env:SCHEDULE_DOUBLE_TASKS"
    if ($folder -eq '') { return $false }
    foreach ($suffix in '.xml', '.arriving') {
        if (Test-Path -LiteralPath (Join-Path $folder ($name + $suffix))) { return $true }
    }
    return $false
}

# What RegisterTaskDefinition checks before it stores anything, in the order in which the COM
# stand-in checks it (tests/taskstub/stub_validate.cpp); returns the task's name.
function ScheduleDoubleCheckRegistration($path, $definition, [int]$flags, $userId, $password, [int]$logonType) {
    $codes = $global:ScheduleDoubleCodes
    if ($definition -isnot [ScheduleDoubleDefinition]) { ScheduleDoubleFail $codes.InvalidArg 'no definition' }
    $name = "$path".TrimStart('\')
    if ($name.Contains('\')) { ScheduleDoubleFail $codes.PathNotFound "task path '$path'" }
    if ($name -eq '' -or $name -match '[/:*?"<>|\x00-\x1F]') { ScheduleDoubleFail $codes.InvalidName "task name '$path'" }
    # The double keeps no tasks: every registration makes a new one, unless the stand-in holds the name.
    if (($flags -band 2) -eq 0) { ScheduleDoubleFail $codes.NotFound "flags $flags for a new task" }
    if (($flags -band 4) -eq 0 -and (ScheduleDoubleTaskExists $name)) {
        ScheduleDoubleFail $codes.AlreadyExists "task '$name' exists"
    }
    if ($logonType -lt 0 -or $logonType -gt 6) { ScheduleDoubleFail $codes.InvalidArg "logon type $logonType" }
    if (($logonType -eq 1 -or $logonType -eq 6) -and "$password" -eq '') {
        ScheduleDoubleFail $codes.LogonFailure 'a password logon without a password'
    }
    if ($definition.Actions.Count -lt 1) { ScheduleDoubleFail $codes.MissingNode 'Actions' }
    foreach ($action in $definition.Actions.items) {
        if ($action.Path -eq '') { ScheduleDoubleFail $codes.MissingNode 'Exec/Command' }
    }
    foreach ($trigger in $definition.Triggers.items) {
        # A logon trigger without a start is active from its registration.
        if ($trigger.StartBoundary -eq '' -and $trigger.Type -ne 9) { ScheduleDoubleFail $codes.MissingNode 'StartBoundary' }
        if ($trigger.StartBoundary -ne '' -and -not (Test-ScheduleDoubleDateTime $trigger.StartBoundary)) {
            ScheduleDoubleFail $codes.InvalidValue 'StartBoundary'
        }
        if ($trigger.EndBoundary -ne '' -and -not (Test-ScheduleDoubleDateTime $trigger.EndBoundary)) {
            ScheduleDoubleFail $codes.InvalidValue 'EndBoundary'
        }
        if ($trigger.ExecutionTimeLimit -ne '' -and -not (Test-ScheduleDoubleDuration $trigger.ExecutionTimeLimit)) {
            ScheduleDoubleFail $codes.InvalidValue 'trigger ExecutionTimeLimit'
        }
        if ($trigger.Type -eq 9 -and $trigger.Delay -ne '' -and -not (Test-ScheduleDoubleDuration $trigger.Delay)) {
            ScheduleDoubleFail $codes.InvalidValue 'logon trigger Delay'
        }
    }
    # A calendar trigger's schedule within the schema's ranges: 1 to 365 days, 1 to 52 weeks, at
    # least one weekday, month and day of the month, no weekday or month bit that names none.
    foreach ($trigger in $definition.Triggers.items) {
        if ($trigger.Type -notin 2, 3, 4) { continue }
        $fits = switch ($trigger.Type) {
            2 { $trigger.DaysInterval -ge 1 -and $trigger.DaysInterval -le 365 }
            3 {
                $trigger.WeeksInterval -ge 1 -and $trigger.WeeksInterval -le 52 -and
                $trigger.DaysOfWeek -gt 0 -and $trigger.DaysOfWeek -le 0x7F
            }
            4 {
                $trigger.MonthsOfYear -gt 0 -and $trigger.MonthsOfYear -le 0xFFF -and
                ($trigger.DaysOfMonth -ne 0 -or $trigger.RunOnLastDayOfMonth)
            }
        }
        if (-not $fits -or ($trigger.RandomDelay -ne '' -and -not (Test-ScheduleDoubleDuration $trigger.RandomDelay))) {
            ScheduleDoubleFail $codes.InvalidValue 'calendar trigger schedule'
        }
    }
    # Whether the user of a logon trigger exists, and may be named by this caller, is the service's
    # to judge: the launcher registers the recorded task with the COM stand-in, which checks both.
    $settings = $definition.Settings
    foreach ($duration in @($settings.ExecutionTimeLimit, $settings.DeleteExpiredTaskAfter, $settings.RestartInterval)) {
        if ($duration -ne '' -and -not (Test-ScheduleDoubleDuration $duration)) {
            ScheduleDoubleFail $codes.InvalidValue "settings duration '$duration'"
        }
    }
    # The policy is one of the schema's four: Parallel (0), Queue (1), IgnoreNew (2), StopExisting (3).
    if ($settings.MultipleInstances -lt 0 -or $settings.MultipleInstances -gt 3) {
        ScheduleDoubleFail $codes.InvalidValue "multiple-instances policy $($settings.MultipleInstances)"
    }
    # A task expires once every trigger's end boundary has passed: without one it never would.
    if ($settings.DeleteExpiredTaskAfter -ne '') {
        foreach ($trigger in $definition.Triggers.items) {
            if ($trigger.EndBoundary -eq '') { ScheduleDoubleFail $codes.MissingNode 'EndBoundary' }
        }
    }
    return $name
}

function ScheduleDoubleHex([object]$value) {
    if ($null -eq $value) { return '' }
    if ($value -is [bool]) { $value = if ($value) { 'true' } else { 'false' } }
    $text = [string]$value
    $builder = [System.Text.StringBuilder]::new($text.Length * 4)
    foreach ($c in $text.ToCharArray()) { [void]$builder.Append(([int]$c).ToString('X4')) }
    return $builder.ToString()
}

function ScheduleDoubleRecord($name, $definition, [int]$flags, $userId, $password, [int]$logonType, $sddl) {
    $file = $env:SCHEDULE_DOUBLE_RECORD
    if (-not $file) { return }
    $lines = [System.Collections.Generic.List[string]]::new()
    function Add([string]$key, $value) { $lines.Add($key + "`t" + (ScheduleDoubleHex $value)) }
    function AddArgument([string]$key, $value) {
        if ($null -eq $value) { $lines.Add($key + "`tnull") } else { Add $key $value }
    }
    Add 'Name' $name
    Add 'Flags' $flags
    AddArgument 'User' $userId
    AddArgument 'Password' $password
    Add 'LogonTypeArgument' $logonType
    AddArgument 'Sddl' $sddl
    $info = $definition.RegistrationInfo
    Add 'Description' $info.Description
    Add 'Author' $info.Author
    Add 'Principal.LogonType' $definition.Principal.LogonType
    Add 'Principal.UserId' $definition.Principal.UserId
    $s = $definition.Settings
    foreach ($property in 'Enabled', 'StartWhenAvailable', 'Hidden', 'DeleteExpiredTaskAfter',
                          'DisallowStartIfOnBatteries', 'StopIfGoingOnBatteries', 'ExecutionTimeLimit',
                          'MultipleInstances') {
        Add "Settings.$property" $s.$property
    }
    Add 'Triggers.Count' $definition.Triggers.Count
    $i = 0
    foreach ($t in $definition.Triggers.items) {
        ++$i
        foreach ($property in 'Type', 'Id', 'StartBoundary', 'EndBoundary', 'ExecutionTimeLimit', 'Enabled') {
            Add "Trigger$i.$property" $t.$property
        }
        if ($t.Type -eq 9) {
            Add "Trigger$i.UserId" $t.UserId
            Add "Trigger$i.Delay" $t.Delay
        }
        $calendar = switch ($t.Type) {
            2 { 'DaysInterval', 'RandomDelay' }
            3 { 'DaysOfWeek', 'WeeksInterval', 'RandomDelay' }
            4 { 'DaysOfMonth', 'MonthsOfYear', 'RunOnLastDayOfMonth', 'RandomDelay' }
            default { @() }
        }
        foreach ($property in $calendar) { Add "Trigger$i.$property" $t.$property }
    }
    Add 'Actions.Count' $definition.Actions.Count
    $i = 0
    foreach ($a in $definition.Actions.items) {
        ++$i
        foreach ($property in 'Type', 'Path', 'Arguments', 'WorkingDirectory') {
            Add "Action$i.$property" $a.$property
        }
    }
    [System.IO.File]::WriteAllLines($file + '.partial', $lines)
    Move-Item -LiteralPath ($file + '.partial') -Destination $file -Force
}

function New-Object {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0)][string]$TypeName,
        [Parameter(Position = 1)][object[]]$ArgumentList,
        [string]$ComObject,
        [System.Collections.IDictionary]$Property,
        [switch]$Strict
    )
    if ($PSBoundParameters.ContainsKey('ComObject')) {
        if ($ComObject -eq 'Schedule.Service') {
            ScheduleDoubleCheckStep 'CreateInstance'
            return [ScheduleDoubleService]::new()
        }
        throw [System.Runtime.InteropServices.COMException]::new("class $ComObject not registered", [int]0x80040154)
    }
    Microsoft.PowerShell.Utility\New-Object @PSBoundParameters
}
