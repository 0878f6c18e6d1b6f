#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The shape of the code, counted by Universal Ctags so that anyone gets the
# same figures:
#   scripts/code-shape.sh class HEADER CLASS   data members and methods declared in CLASS
#   scripts/code-shape.sh longest DIR [N]      the N longest functions of DIR's sources
# A method is a prototype or an inline definition in the class itself (not
# in a nested class); a function's length runs from its name to its closing
# brace (a lambda counts within the function that holds it).
set -eu
case "${1:-}" in
class)
    header=$2 class=$3
    ctags --output-format=xref --language-force=C++ --c++-kinds=+p --fields=+nesK \
        --_xformat='%{kind} %{scope} %N' -o - "$header" |
        awk -v c="$class" '
            { n = split($2, s, "::"); if (s[n] != c) next }
            $1 == "member" { members++ }
            $1 == "prototype" || $1 == "function" { methods++ }
            END { printf "%s: %d data members, %d methods\n", c, members, methods }'
    ;;
longest)
    dir=$2 n=${3:-10}
    ctags --output-format=xref --c++-kinds=f --fields=+nesK --_xformat='%{end} %n %N %F' -o - \
        "$dir"/*.cpp | awk '$1 != "" && $3 !~ /^__anon/ { print $1 - $2 + 1, $3, $4 ":" $2 }' |
        sort -k1,1nr -k2 | head -n "$n"
    ;;
*)
    echo "usage: $0 class HEADER CLASS | longest DIR [N]" >&2
    exit 2
    ;;
esac
