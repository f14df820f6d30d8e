' Included by include.bas.
DEF FNdouble (x) = 2 * x
' $INCLUDE: 'include_nested.bi'
DATA from the include
