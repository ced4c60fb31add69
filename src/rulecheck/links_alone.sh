#!/bin/sh
# Runs the link of a rule library's check program (links_alone_LIBRARY) and, when it fails,
# says what that means below the linker's own words.
lib=$1
shift
"$@" && exit 0
status=$?
cat >&2 <<MSG

*** ${lib} does not link alone. A source of this rule library calls a routine that only the
*** windows' libraries define (the undefined references above): a message box, a question, a
*** file dialog or a help page, directly or through a helper that shows one. Rules return what
*** they decided (or the text of what failed) and the window says it through the message seam;
*** or the piece belongs in a lower library that ${lib} links, or up in a windows library.
MSG
exit $status
