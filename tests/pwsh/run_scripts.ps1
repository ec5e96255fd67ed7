# Runs many registration scripts in one real PowerShell, each against the "Schedule.Service"
# double (loaded as the profile of this run), after PowerShell's own parser has read it.
#
#   run_scripts.ps1 <list> <results>
#
# <list> holds one script a line: its path, a tab, and the file the double records its task in.
# <results> gets one line a script: the path, then tab-separated the number of parse errors, the
# number of double-quoted strings in which PowerShell would expand a variable or sub-expression,
# the number of errors while it ran, and the first error's text.
param([string]$List, [string]$Results)

$out = [System.Collections.Generic.List[string]]::new()
foreach ($line in [System.IO.File]::ReadAllLines($List)) {
    if ($line -eq '') { continue }
    $script, $record = $line.Split("`t")
    $tokens = $null
    $parseErrors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseFile($script, [ref]$tokens, [ref]$parseErrors)
    $expanding = @($ast.FindAll({
        param($node)
        $node -is [System.Management.Automation.Language.ExpandableStringExpressionAst] -and
            $node.NestedExpressions.Count -gt 0
    }, $true)).Count
    $env:SCHEDULE_DOUBLE_RECORD = $record
    $Error.Clear()
    if ($parseErrors.Count -eq 0) {
        try { & $script *> $null } catch { }
    }
    $first = if ($Error.Count) { "$($Error[0])".Replace("`t", ' ').Replace("`r", ' ').Replace("`n", ' ') } else { '' }
    if ($parseErrors.Count) { $first = $parseErrors[0].Message }
    $out.Add(($script, $parseErrors.Count, $expanding, $Error.Count, $first) -join "`t")
}
[System.IO.File]::WriteAllLines($Results, $out)
