# Fits ctest's progress lines into a terminal of WIDTH columns (default 120):
# test names are sentences, often with a parameter dump after them, so a
# name that does not fit is cut with "..." and the result stays at the
# line's end. Every other line passes through as it is.
function fit(text, room) {
  if (length(text) <= room) return text
  return substr(text, 1, room - 3) "..."
}
BEGIN { if (WIDTH == "") WIDTH = 120 }
# " 12/653 Test #632: Suite.Name ......   Passed    2.22 sec"
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && match($0, / \.* *(\*\*\*)?[A-Za-z][A-Za-z ()]*[0-9.]+ sec$/) {
  result = substr($0, RSTART)
  sub(/^ \.* */, "", result)
  # Results line up at the same column when they are of the usual length.
  room = WIDTH - (length(result) > 20 ? length(result) : 20) - 4
  head = fit(substr($0, 1, RSTART - 1), room)
  dots = WIDTH - 2 - length(head) - length(result)
  line = head " "
  for (i = 0; i < dots; ++i) line = line "."
  printf "%s %s\n", line, result
  fflush()
  next
}
# "      Start 632: Suite.Name" and "	632 - Suite.Name (Failed)"
/^ +Start +[0-9]+: / || /^\t[0-9]+ - / { print fit($0, WIDTH); fflush(); next }
{ print; fflush() }
