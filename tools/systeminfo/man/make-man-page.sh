#!/usr/bin/env bash
# Writes systeminfo(1) from the tool's own help: the top-level --help and
# each command's --help, which the tool prints from its option definitions,
# so the page lists every command and option the tool has. EXIT STATUS,
# ENVIRONMENT, FILES and EXAMPLES are this page's own.
#   make-man-page.sh OUTPUT TOOL [ARGS...]   (TOOL ARGS: how to run the tool)
set -euo pipefail
out=$1; shift
tool=("$@")

# roff text: backslashes escaped, a leading dot or quote kept as text,
# hyphens of options as minus signs.
roff() { sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/' -e 's/-/\\-/g'; }

top=$("${tool[@]}" --help)
version=$("${tool[@]}" --version)
commands=$(printf '%s\n' "$top" | awk '/^commands:/ {on = 1; next} on && /^  [a-z]/ {print $1} on && /^$/ {exit}')

{
    printf '.TH SYSTEMINFO 1 "" "%s" "User Commands"\n' "$version"
    echo '.SH NAME'
    echo 'systeminfo \- the configuration service of the set against a board tree'
    echo '.SH SYNOPSIS'
    echo '.B systeminfo'
    echo '.I COMMAND'
    echo '[\fIOPTIONS\fR] [\fIARGUMENTS\fR]'
    echo '.br'
    echo '.B systeminfo'
    echo '\-\-help | \-\-version'
    echo '.SH DESCRIPTION'
    echo 'systeminfo runs what the configuration service of the set does against a board'
    echo 'tree (an unpacked /config, /Customer and /CustomerBackup) and prints the result'
    echo 'on standard output; the library'"'"'s own log lines go to standard error.'
    echo '.PP'
    printf '%s\n' "$top" | sed -n '/^$/,$p' | sed '1d' | sed '/^commands:/,/^$/d' | roff
    echo '.SH COMMANDS'
    for cmd in $commands; do
        help=$("${tool[@]}" "$cmd" --help)
        printf '.SS %s\n' "$cmd"
        # The usage line, the one-line summary, then the rest as it is: its
        # option lines as tagged paragraphs, its text as paragraphs.
        printf '%s\n' "$help" | sed -n '1s/^usage: //p' | roff | sed 's/^/.B /'
        echo '.br'
        printf '%s\n' "$help" | sed -n '2p' | roff
        printf '%s\n' "$help" | sed '1,2d' | roff | awk '
            /^ +\\-/ {
                line = $0; sub(/^ +/, "", line)
                n = index(line, "  ")
                if (n > 0) { tag = substr(line, 1, n - 1); text = substr(line, n); sub(/^ +/, "", text) }
                else { tag = line; text = "" }
                print ".TP"; print "\\fB" tag "\\fR"; if (text != "") print text
                opt = 1; next
            }
            /^ {6,}/ && opt { line = $0; sub(/^ +/, "", line); print line; next }
            /^ +[a-z]/ {
                line = $0; sub(/^ +/, "", line)
                n = index(line, "  ")
                if (n > 0) { print ".TP"; print "\\fB" substr(line, 1, n - 1) "\\fR"; t = substr(line, n); sub(/^ +/, "", t); print t; opt = 1; next }
            }
            /^$/ { print ".PP"; opt = 0; next }
            { opt = 0; print }'
    done
    cat <<'ROFF'
.SH "EXIT STATUS"
.TP
.B 0
done
.TP
.B 1
a check failed: an invalid trailer, a repair that did not take, an edit that
did not take or was refused, a parameter not found, tuners that conflict,
trees that differ, lint errors (or warnings with \-\-werror)
.TP
.B 2
a fatal configuration error (after the ASSERT FAIL line) or a usage error
.SH ENVIRONMENT
.TP
.B SYSTEMINFO_ROOT
The board root: every fixed path (/config/..., /Customer/..., /proc/cmdline,
/dev/sda1) and every absolute path read from an INI file is taken under it;
unset or empty is /. \-\-root DIR sets it for the command. With a root other
than /, a path that leads outside the tree is refused and treated as missing.
.TP
.B SYSTEMINFO_ROOT_FENCE
Further folders (separated by :) that links in the tree may lead into.
.SH FILES
All under the board root:
.TP
.I /config/sys.ini
the system INI: which model INI is used, and how it is chosen
.TP
.I /config/model/*.ini
the model INI and the files it names: panel, board, DLC, colour matrix, PC
mode, tuner mode and module INI files, EDID, gamma and overdrive binaries
.TP
.I /Customer, /CustomerBackup
the customer INI files and the backups the start-up check restores from
.TP
.I /proc/cmdline
the kernel command line of the set (\-\-cmdline gives another)
.TP
.I /Customer/UpdatePQSetting
the picture-quality update folder of a USB stick
.SH EXAMPLES
Run the configuration on a copy of the example board and look at the panel
record the SDK receives:
.PP
.nf
.RS
cp \-r examples/board board
systeminfo run \-\-root board | grep \-A4 \(aq^vapi_syscfg_fetch::SetPanelInfoCfg\(aq
.RE
.fi
.PP
Check two checksum trailers, repair what the start-up check would, read a
module parameter, change a panel key and compare the two trees:
.PP
.nf
.RS
systeminfo crc check \-\-root board /config/sys.ini /config/DLC/DLC.ini
systeminfo check \-\-root board
systeminfo param \-\-root board \-\-type int scan:DvbtLockTimeoutMs
systeminfo set \-\-root board panel panel:u32DutyPWM 500
systeminfo diff examples/board board
.RE
.fi
.PP
Report what the set would warn about, and write the report page:
.PP
.nf
.RS
systeminfo lint \-\-root board
systeminfo report \-\-root board \-o report.html
.RE
.fi
ROFF
} >"$out"
