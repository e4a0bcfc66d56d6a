# A comma-separated list too long for a line (the columns of --outcomes) may
# break after its commas, unhyphenated, on lines left unjustified.
/^[^ .\\][^ ]{60,}$/ {
  s/,/,\\:/g
  s/^/\\%/
  i\
.ad l
  a\
.ad b
}
