# cmake -DDIRS=<dir,...> -DREPOSITORY=<dir> [-DSTAMP=<file>] -P CheckRangeForTemporaries.cmake
#
# Fails when a range-for in a header or source under DIRS loops over a list reached through a
# temporary, or a reference is bound through one, naming each such loop or reference as file:line
# (files relative to REPOSITORY). Writes STAMP when all is well.
#
# A range-for binds `auto&& range = <expression>;`, and only a temporary that is the whole
# expression (or whose data member is) lives on for the loop. Any other temporary dies before the
# body runs. The model's getters return a shared pointer by value, the record's field being the
# only other holder: `for (x : *bridge->GetZones())` walks a list that another thread may replace,
# and free, under the loop. Hold the list in a local first.
#
# Refused, where f names a function that this code declares to return by value (an owning
# pointer, a container, a record) and g one it declares to return a reference:
#   for (x : *f())   for (x : *p->f())   for (x : *p.f())   for (x : *f().list)
#   for (x : f()->list)   for (x : f()->g())   for (x : f()[i])   for (x : f().g())
# and the same through a shared pointer of the standard library:
#   for (x : *w.lock())   for (x : *std::make_shared<T>())   for (x : *std::atomic_load(&p))
# The loop may span lines; comments and texts in it are skipped.
#
# Left alone: a local dereferenced (`*zones`, `*p->list`: no temporary), a function that returns
# a reference or a raw pointer (`*data->GetBridges()` where it returns `const BridgeListPtr&`),
# a temporary that is the whole expression (`GetCopy()`, `GetCopy().items`, `Split(text)`), and
# calls into other libraries (a Qt getter returns a raw pointer or a value, and is not judged).
# The kind of a function is read from its declarations in DIRS by name; a name declared both ways
# counts as owning. The loop header is read up to its first ';' or brace: a loop with an
# init-statement, a range in parentheses (`*(f())`) or a braced list or lambda in its range is not
# judged. front, back, at, begin, end and find are the standard containers' members, returning a
# reference or an iterator, whatever a function of that name here returns.
#
# A reference declared where a line starts (`const auto& x = <expression>;`, `T& x = ...;`,
# `const auto& [a, b] = ...;`) is judged as a range is: `const auto& x = *f();` refers to what only
# the temporary and the record held once the statement ends, and is refused like the loop. A name
# declared both ways is read there as a reference once the expression depends on a dying
# temporary (`f()->front()->GetPosition()`), and is not judged before: the getter of a long-lived
# object often shares its name with another class's function that returns by value, and reading it
# as owning would refuse sound references. A reference in a condition or an init-statement, or
# whose expression holds a brace, is not judged.

cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" dirs "${DIRS}")

# Stand-ins: CMake lists would read '[', ']' and '\\' in a C++ text.
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 backslash)
# Stand-ins while an expression is read: a call's argument list, "::", "->" and an index.
string(ASCII 5 call)
string(ASCII 6 scope)
string(ASCII 7 arrow)
string(ASCII 8 index)

# Stand-ins while a reference's declaration is read: its ';' and the fields of what is kept of it.
string(ASCII 1 semicolon)
string(ASCII 11 field)

set(identifier "[A-Za-z_][A-Za-z0-9_]*")
set(std_owning lock make_shared make_unique atomic_load atomic_load_explicit static_pointer_cast
               dynamic_pointer_cast const_pointer_cast reinterpret_pointer_cast)
# Members of the standard containers, which return a reference or an iterator whatever a function
# of the same name declared here returns.
set(std_reference front back at begin end cbegin cend rbegin rend find)
# A loop header up to the first ';' or brace (past its ')' when it has one), across lines.
set(loop_start "(^|[^A-Za-z0-9_])for[ \t\n]*\\(")
set(loop_header "${loop_start}[^;{}]*")
# A reference declared where a line starts, up to its ';' across lines (no brace in it):
# `const auto& x = *f();`, `T& x = f()->list;`, `const auto& [a, b] = f()->pair;`.
set(binding_type "[A-Za-z_]([A-Za-z0-9_:<>,* \t]*[A-Za-z0-9_>])?")
set(binding_name "(${identifier}|${open_bracket}[^${close_bracket}\n]*${close_bracket})")
set(binding_start "\n[ \t]*${binding_type}[ \t]*&&?[ \t]*${binding_name}[ \t]*=")
set(binding "${binding_start}[^=${semicolon}{}][^${semicolon}{}]*${semicolon}")

# <out>: the code of <file> without comments, characters and texts (lines kept in place), with
# the stand-ins for brackets and backslashes.
function(read_code out file)
  file(READ ${file} text)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REGEX REPLACE "'[^'\n${backslash}]'|'${backslash}[^'\n]*'" "0" text "${text}")
  string(REGEX REPLACE "\"([^\"\n${backslash}]|${backslash}[^\n])*\"" "0" text "${text}")
  string(REGEX REPLACE "/\\*([^*\n]|\\*+[^*/\n])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# <out>: <code> with every parenthesised part turned into one call stand-in, innermost first.
function(collapse_calls out code)
  set(previous "")
  while(NOT code STREQUAL previous)
    set(previous "${code}")
    string(REGEX REPLACE "\\([^()]*\\)" "${call}" code "${code}")
  endwhile()
  set(${out} "${code}" PARENT_SCOPE)
endfunction()

# <out>: the range expression of the loop header <header> (the text after "for (" up to its ")"),
# or "" when it is not a range-for.
function(range_expression out header)
  string(REPLACE "::" "${scope}" header "${header}")
  string(FIND "${header}" ":" colon)
  if(colon EQUAL -1)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  math(EXPR start "${colon} + 1")
  string(SUBSTRING "${header}" ${start} -1 expression)
  normal_expression(expression "${expression}")
  set(${out} "${expression}" PARENT_SCOPE)
endfunction()

# <out>: the expression <text> (calls collapsed) without blanks and templates, with the stand-ins
# for "::", "->" and an index.
function(normal_expression out text)
  string(REPLACE "::" "${scope}" expression "${text}")
  string(REGEX REPLACE "[ \t\n]" "" expression "${expression}")
  string(REPLACE "->" "${arrow}" expression "${expression}")
  set(previous "")
  while(NOT expression STREQUAL previous)
    set(previous "${expression}")
    string(REGEX REPLACE "<[^<>]*>" "" expression "${expression}")
    string(REGEX REPLACE "\\[[^][]*\\]" "${index}" expression "${expression}")
  endwhile()
  set(${out} "${expression}" PARENT_SCOPE)
endfunction()

# <out>: the range-for loops of <code> that call or index in their range, each
# "<n><field><range expression>" where n counts the loop headers of the code from 0.
function(range_loops out code)
  set(loops "")
  string(REGEX MATCHALL "${loop_header}" headers "${code}")
  set(number -1)
  foreach(header IN LISTS headers)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "^${loop_start}" "" header "${header}")
    string(REPLACE "${open_bracket}" "[" header "${header}")
    string(REPLACE "${close_bracket}" "]" header "${header}")
    collapse_calls(header "${header}")
    string(FIND "${header}" ")" end)
    if(end EQUAL -1)
      continue()
    endif()
    string(SUBSTRING "${header}" 0 ${end} header)
    range_expression(expression "${header}")
    if(expression MATCHES "${call}|${arrow}|${index}")
      list(APPEND loops "${number}${field}${expression}")
    endif()
  endforeach()
  set(${out} "${loops}" PARENT_SCOPE)
endfunction()

# <out>: the number of line breaks in <text>.
function(count_breaks out text)
  string(REGEX MATCHALL "\n" breaks "${text}")
  list(LENGTH breaks count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# <out>: the references of <code> bound to an expression that may reach through a temporary, each
# "<line number><field><its first line><field><expression>".
function(reference_bindings out code)
  set(found "")
  string(REPLACE ";" "${semicolon}" rest "\n${code}")
  string(REGEX MATCHALL "${binding}" bindings "${rest}")
  set(line 0)
  foreach(text IN LISTS bindings)
    string(FIND "${rest}" "${text}" position)
    string(SUBSTRING "${rest}" 0 ${position} before)
    count_breaks(count "${before}")
    math(EXPR at "${line} + ${count} + 1")
    count_breaks(text_count "${text}")
    math(EXPR line "${line} + ${count} + ${text_count}")
    string(LENGTH "${text}" length)
    math(EXPR next "${position} + ${length}")
    string(SUBSTRING "${rest}" ${next} -1 rest)

    string(REGEX REPLACE "^${binding_start}" "" expression "${text}")
    string(REGEX REPLACE "${semicolon}$" "" expression "${expression}")
    string(REPLACE "${open_bracket}" "[" expression "${expression}")
    string(REPLACE "${close_bracket}" "]" expression "${expression}")
    collapse_calls(expression "${expression}")
    if(expression MATCHES "[()]")
      continue()
    endif()
    normal_expression(expression "${expression}")
    # Only a dereference or a step past a call can leave the reference on a dying temporary.
    if(NOT expression MATCHES "^[*].*(${call}|${index})|${call}(${arrow}|${index}|[.])")
      continue()
    endif()
    string(REGEX REPLACE "^\n" "" shown "${text}")
    string(REGEX REPLACE "\n.*$" "" shown "${shown}")
    string(REGEX REPLACE "${semicolon}$" "" shown "${shown}")
    string(STRIP "${shown}" shown)
    list(APPEND found "${at}${field}${shown}${field}${expression}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# <out>: each loop header of <code> as "<line number>|<its first line>", in order.
function(header_lines out code)
  string(REGEX MATCHALL "${loop_header}" headers "${code}")
  set(shown "")
  set(line 1)
  foreach(header IN LISTS headers)
    string(FIND "${code}" "${header}" position)
    string(SUBSTRING "${code}" 0 ${position} before)
    count_breaks(count "${before}")
    math(EXPR line "${line} + ${count}")
    string(REGEX REPLACE "^[^f]*for" "for" text "${header}")
    count_breaks(count "${header}")
    string(LENGTH "${text}" length)
    string(LENGTH "${header}" header_length)
    math(EXPR at "${line} + ${count}")
    count_breaks(text_count "${text}")
    math(EXPR at "${at} - ${text_count}")
    string(REGEX REPLACE "\n.*$" "" text "${text}")
    string(STRIP "${text}" text)
    list(APPEND shown "${at}|${text}")
    math(EXPR line "${line} + ${count}")
    math(EXPR next "${position} + ${header_length}")
    string(SUBSTRING "${code}" ${next} -1 code)
  endforeach()
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

# The kinds of the functions <names> (called in the loops' ranges) from their declarations in
# <files>: KIND_<name> is "owning", "reference" (a reference or a raw pointer) or unset when
# nothing here declares it; MIXED_<name> is TRUE when it is declared both ways. A declaration is read where it starts a line: "<type> <name>(", the
# type ending in a name, ">", "*" or "&". (CMake's regular expressions backtrack: each file is read
# only for the names it holds, and only the lines that hold them.)
function(read_kinds files names)
  set(keywords "emit|Q_EMIT|return|else|new|delete|throw|case|goto|co_return|co_yield|co_await")
  string(APPEND keywords "|and|or|not|sizeof|typedef|using")
  set(type_pattern "[A-Za-z_][^;{}()=.!|?+-]*[A-Za-z0-9_>*&]")
  foreach(file IN LISTS files)
    file(READ ${file} text)
    foreach(name IN LISTS names)
      string(FIND "${text}" "${name}" at)
      if(at EQUAL -1)
        continue()
      endif()
      file(STRINGS ${file} lines REGEX "[^A-Za-z0-9_]${name}[ \t]*\\(")
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*(${type_pattern})[ \t]+([*&]*)(${identifier}::)*${name}[ \t]*\\(")
          continue()
        endif()
        set(type "${CMAKE_MATCH_1}")
        if(type MATCHES "(^|[^A-Za-z0-9_])(${keywords}|void)$" OR type MATCHES "#|operator")
          continue()
        endif()
        if(type MATCHES "[*&]$" OR CMAKE_MATCH_2)
          set(kind reference)
        else()
          set(kind owning)
        endif()
        if(DEFINED KIND_${name} AND NOT KIND_${name} STREQUAL kind)
          set(MIXED_${name} TRUE PARENT_SCOPE)
        endif()
        if(NOT DEFINED KIND_${name} OR kind STREQUAL "owning")
          set(KIND_${name} ${kind} PARENT_SCOPE)
          set(KIND_${name} ${kind})
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# <out>: the names called in <expression>.
function(called_names out expression)
  string(REGEX MATCHALL "${identifier}${call}" names "${expression}")
  list(TRANSFORM names REPLACE "${call}$" "")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# <out>: TRUE when the range <expression> reaches its list through a temporary that dies first.
# value: what the expression has reached so far: "object" (one that outlives the loop's start, or
# a reference into what holds it), "owning" (a temporary that this code's function returned by
# value), "member" (a data member of such a temporary), or "other" (what a call into another
# library returned). dependent: the value lives only as long as a temporary that is not extended.
# A name declared both ways counts as owning when <mixed_owning> is TRUE; else it is a reference
# where the value already depends on a dying temporary, and is not judged before.
function(dangles out expression mixed_owning)
  set(${out} FALSE PARENT_SCOPE)
  string(REGEX REPLACE "^[*]+" "" rest "${expression}")
  string(COMPARE NOTEQUAL "${rest}" "${expression}" dereferenced)
  set(value object)
  set(dependent FALSE)
  while(NOT rest STREQUAL "")
    set(on_temporary FALSE)
    if(value STREQUAL "owning" OR value STREQUAL "member")
      set(on_temporary TRUE)
    endif()
    if(rest MATCHES "^[.]?(${identifier}(${scope}${identifier})*)${call}")
      string(LENGTH "${CMAKE_MATCH_0}" length)
      string(REGEX REPLACE "^.*${scope}" "" name "${CMAKE_MATCH_1}")
      set(kind "${KIND_${name}}")
      if(kind STREQUAL "" AND name IN_LIST std_owning)
        set(kind owning)
      endif()
      if(NOT mixed_owning AND MIXED_${name} AND dependent)
        set(kind reference)
      elseif(NOT mixed_owning AND MIXED_${name})
        set(kind other)
      endif()
      if(name IN_LIST std_reference)
        set(kind reference)
      endif()
      if(kind STREQUAL "reference")
        if(on_temporary)
          set(dependent TRUE)
        endif()
        set(value object)
      elseif(kind STREQUAL "owning")
        set(value owning)
        set(dependent FALSE)
      else()
        set(value other)
        set(dependent FALSE)
      endif()
    elseif(rest MATCHES "^[.]?${identifier}(${scope}${identifier})*")
      string(LENGTH "${CMAKE_MATCH_0}" length)
      if(NOT on_temporary)
        set(value object)
      else()
        set(value member)
      endif()
    elseif(rest MATCHES "^(${arrow}|${index})")
      set(length 1)
      if(on_temporary)
        set(dependent TRUE)
      endif()
      set(value object)
    else()
      # Anything else (a parenthesised expression, an initializer list, an operator) is not judged.
      return()
    endif()
    string(SUBSTRING "${rest}" ${length} -1 rest)
  endwhile()
  if(dependent OR (dereferenced AND (value STREQUAL "owning" OR value STREQUAL "member")))
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Appends to <report> the line "<file relative to REPOSITORY>:<shown>".
function(append_shown report file shown)
  string(REPLACE "${open_bracket}" "[" shown "${shown}")
  string(REPLACE "${close_bracket}" "]" shown "${shown}")
  file(RELATIVE_PATH path ${REPOSITORY} ${file})
  set(${report} "${${report}}\n  ${path}:${shown}" PARENT_SCOPE)
endfunction()

set(files "")
foreach(dir IN LISTS dirs)
  file(GLOB_RECURSE found ${dir}/*.h ${dir}/*.cpp)
  list(APPEND files ${found})
endforeach()
list(SORT files)

set(names "")
foreach(file IN LISTS files)
  read_code(code ${file})
  range_loops(loops "${code}")
  reference_bindings(bindings "${code}")
  string(MAKE_C_IDENTIFIER "${file}" key)
  set(LOOPS_${key} "${loops}")
  set(BINDINGS_${key} "${bindings}")
  foreach(found IN LISTS loops bindings)
    string(REGEX REPLACE "^.*${field}" "" expression "${found}")
    called_names(called "${expression}")
    list(APPEND names ${called})
  endforeach()
endforeach()
if(names)
  list(REMOVE_DUPLICATES names)
  read_kinds("${files}" "${names}")
endif()

set(violations "")
set(dangling_references "")
foreach(file IN LISTS files)
  string(MAKE_C_IDENTIFIER "${file}" key)
  set(shown_headers "")
  foreach(loop IN LISTS LOOPS_${key})
    string(REGEX MATCH "^[0-9]+" number "${loop}")
    string(REGEX REPLACE "^.*${field}" "" expression "${loop}")
    dangles(dangling "${expression}" TRUE)
    if(NOT dangling)
      continue()
    endif()
    if(NOT shown_headers)
      read_code(code ${file})
      header_lines(shown_headers "${code}")
    endif()
    list(GET shown_headers ${number} shown)
    string(REPLACE "|" ": " shown "${shown}")
    append_shown(violations ${file} "${shown}")
  endforeach()
  foreach(binding IN LISTS BINDINGS_${key})
    string(REGEX REPLACE "^.*${field}" "" expression "${binding}")
    dangles(dangling "${expression}" FALSE)
    if(NOT dangling)
      continue()
    endif()
    string(REGEX REPLACE "${field}[^${field}]*$" "" shown "${binding}")
    string(REPLACE "${field}" ": " shown "${shown}")
    append_shown(dangling_references ${file} "${shown}")
  endforeach()
endforeach()

set(report "")
if(violations)
  string(APPEND report "these loops walk a list reached through a temporary, which dies before the "
                       "loop's body runs (hold the list in a local first):${violations}\n")
endif()
if(dangling_references)
  string(APPEND report "these references are bound through a temporary, which dies at the end of "
                       "their statement (hold what it owns in a local first):${dangling_references}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()

if(STAMP)
  file(WRITE ${STAMP} "")
endif()
