# cmake -DSCRIPT=<SetupScript.xml> -DVERSION=<a.b.c.d> -P SetScriptVersion.cmake
# Sets the product version a copied script announces.
file(READ ${SCRIPT} text)
string(REGEX REPLACE "<Version>[0-9.]+</Version>" "<Version>${VERSION}</Version>" text "${text}")
file(WRITE ${SCRIPT} "${text}")
