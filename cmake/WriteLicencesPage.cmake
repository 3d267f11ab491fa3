# cmake -DINPUT=<LICENSES> -DOUTPUT=<LICENSES.html> -P WriteLicencesPage.cmake
# The third-party licences as the page the About screen's "Open Source Licences" link opens: the
# text as it stands, escaped, in a preformatted block.
file(READ ${INPUT} licences)
string(REPLACE "&" "&amp;" licences "${licences}")
string(REPLACE "<" "&lt;" licences "${licences}")
string(REPLACE ">" "&gt;" licences "${licences}")
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>Corvane: open source licences</title>
</head>
<body>
<pre>
${licences}</pre>
</body>
</html>
")
