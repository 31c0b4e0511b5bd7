# Writes the README to `out` without the sections named in `drop` (a "|"-separated list of "## "
# headings), the parts about building and testing; fails when one of them is missing, so that
# a renamed heading does not slip developer text into the user's documentation.
BEGIN {
    n = split(drop, names, "|")
    for (i = 1; i <= n; i++) dropped[names[i]] = 1
}
/^## / {
    heading = substr($0, 4)
    skipping = heading in dropped
    if (skipping) seen[heading] = 1
}
!skipping { print > out }
END {
    for (heading in dropped)
        if (!(heading in seen)) {
            print "README.md has no section \"" heading "\"" > "/dev/stderr"
            exit 1
        }
}
