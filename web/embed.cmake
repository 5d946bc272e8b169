# cmake -DMODULE=unshift.wasm -DSOURCES=web -DSCRIPTS=build/web
#       -DLICENSE=LICENSE -DVERSION=1.0.0 -DOUTPUT=unshift-1.0.0.html
#       -P embed.cmake
#
# Fills the placeholders of page.html.in: the module in base64, the worker's
# script and the page's, as bundled in SCRIPTS, the page's style, the licence and the version.  The
# policy lets in the script and the style by their SHA-256 hashes, worked out
# here, and nothing else inline.  The same inputs give the same bytes: no
# time, path or other trace of the build goes in.

cmake_policy(VERSION 3.20)

foreach(input MODULE SOURCES SCRIPTS LICENSE VERSION OUTPUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "embed.cmake needs -D${input}=...")
  endif()
endforeach()

# Base64 takes 12 bits, three hex digits, to two of its digits: a table of
# the 4096 pairs, named by those hex digits, makes the module's encoding one
# look-up per three hex digits.
set(base64_digits
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
set(hex_digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
set(value 0)
foreach(high IN LISTS hex_digits)
  foreach(middle IN LISTS hex_digits)
    foreach(low IN LISTS hex_digits)
      math(EXPR first "${value} >> 6")
      math(EXPR second "${value} & 63")
      string(SUBSTRING "${base64_digits}" ${first} 1 first)
      string(SUBSTRING "${base64_digits}" ${second} 1 second)
      set(base64_pair_${high}${middle}${low} "${first}${second}")
      math(EXPR value "${value} + 1")
    endforeach()
  endforeach()
endforeach()

# base64_of_hex(HEX RESULT): the bytes that HEX spells in lower-case hex
# digits, in base64 with its padding.
function(base64_of_hex hex result)
  string(LENGTH "${hex}" length)
  math(EXPR left_over "${length} % 6")
  set(padding "")
  if(left_over EQUAL 2)
    string(APPEND hex "0000")
    set(padding "==")
  elseif(left_over EQUAL 4)
    string(APPEND hex "00")
    set(padding "=")
  endif()
  string(REGEX REPLACE "..." "\\0;" triples "${hex}")
  string(REGEX REPLACE ";$" "" triples "${triples}")
  set(text "")
  foreach(triple IN LISTS triples)
    string(APPEND text "${base64_pair_${triple}}")
  endforeach()
  string(LENGTH "${padding}" padding_length)
  string(LENGTH "${text}" text_length)
  math(EXPR kept "${text_length} - ${padding_length}")
  string(SUBSTRING "${text}" 0 ${kept} text)
  set(${result} "${text}${padding}" PARENT_SCOPE)
endfunction()

# read_source(FILE RESULT): a text file with LF line ends, whatever the
# checkout made of them, so that the page and its hashes are the same
# everywhere.
function(read_source file result)
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# hash_source(TEXT RESULT): the policy's source expression for an inline
# script or style of exactly TEXT.
function(hash_source text result)
  string(SHA256 digest "${text}")
  base64_of_hex(${digest} digest)
  set(${result} "'sha256-${digest}'" PARENT_SCOPE)
endfunction()

read_source(${SOURCES}/page.html.in page)
read_source(${SOURCES}/page.css style)
read_source(${SCRIPTS}/page.js script)
read_source(${SCRIPTS}/worker.js worker)
read_source(${LICENSE} licence)

# What goes inside a script element must not end it early.
foreach(name script worker)
  string(TOLOWER "${${name}}" lower)
  string(FIND "${lower}" "</script" end)
  if(NOT end EQUAL -1)
    message(FATAL_ERROR "the ${name} holds \"</script\", which would end "
                        "its element in the page")
  endif()
endforeach()

file(READ "${MODULE}" module HEX)
string(TOLOWER "${module}" module)
base64_of_hex("${module}" module)

string(REPLACE "&" "&amp;" licence "${licence}")
string(REPLACE "<" "&lt;" licence "${licence}")
string(REPLACE ">" "&gt;" licence "${licence}")

hash_source("${script}" script_hash)
hash_source("${style}" style_hash)

# Each placeholder is replaced in this order, everywhere it appears; none of
# the texts put in holds the name of a later one.
foreach(placeholder VERSION SCRIPT_HASH STYLE_HASH STYLE LICENCE WORKER MODULE
                    SCRIPT)
  string(TOLOWER ${placeholder} name)
  if(placeholder STREQUAL "VERSION")
    set(text "${VERSION}")
  else()
    set(text "${${name}}")
  endif()
  string(FIND "${page}" "@${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html.in has no @${placeholder}@")
  endif()
  string(REPLACE "@${placeholder}@" "${text}" page "${page}")
endforeach()

file(WRITE "${OUTPUT}" "${page}")
