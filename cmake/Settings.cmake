# Build-time settings. Each value is written once here and reaches the code
# through configure_file.

set(KORVALINDE_APP_ADDRESS "https://app.korvalinde.nl" CACHE STRING
    "Address of the web application: https:// followed by a host only")
set(KORVALINDE_MAKER_DOMAIN "korvalinde.nl" CACHE STRING
    "The maker's domain name (manifest identity, company name, copyright)")
option(KORVALINDE_DEV_ADDRESSES
       "Development only: also admit http://127.0.0.1:PORT as the application address" OFF)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_default_shell win32)
else()
  set(_default_shell gtk)
endif()
set(KORVALINDE_SHELL "${_default_shell}" CACHE STRING "Window shell backend: gtk or win32")
set_property(CACHE KORVALINDE_SHELL PROPERTY STRINGS gtk win32)

# A host is dot-separated labels of letters, digits and inner hyphens.
set(_label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
set(_host "${_label}(\\.${_label})*")
if(KORVALINDE_APP_ADDRESS MATCHES "^https://${_host}$")
  # the production form
elseif(KORVALINDE_DEV_ADDRESSES AND KORVALINDE_APP_ADDRESS MATCHES "^http://127\\.0\\.0\\.1:[0-9]+$")
  string(REGEX REPLACE "^http://127\\.0\\.0\\.1:" "" _port "${KORVALINDE_APP_ADDRESS}")
  if(_port LESS 1 OR _port GREATER 65535)
    message(FATAL_ERROR "KORVALINDE_APP_ADDRESS is '${KORVALINDE_APP_ADDRESS}', but port ${_port} is outside 1..65535")
  endif()
else()
  set(_hint "")
  if(KORVALINDE_APP_ADDRESS MATCHES "^http://127\\.0\\.0\\.1")
    set(_hint " (loopback addresses need -DKORVALINDE_DEV_ADDRESSES=ON, for development only)")
  endif()
  message(FATAL_ERROR
    "KORVALINDE_APP_ADDRESS is '${KORVALINDE_APP_ADDRESS}', but it must be \"https://\" followed "
    "by a host name only: no port, path, query or fragment${_hint}.")
endif()

# The application's origin as a browser writes it: the address checked above
# is scheme and host (and a development port), so only the case may differ.
string(TOLOWER "${KORVALINDE_APP_ADDRESS}" KORVALINDE_APP_ORIGIN)

if(NOT KORVALINDE_MAKER_DOMAIN MATCHES "^${_host}$" OR NOT KORVALINDE_MAKER_DOMAIN MATCHES "\\.")
  message(FATAL_ERROR "KORVALINDE_MAKER_DOMAIN is '${KORVALINDE_MAKER_DOMAIN}', but it must be a domain name such as example.org")
endif()

# The manifest identity is the domain reversed: korvalinde.nl -> nl.korvalinde.korvalinde
string(REPLACE "." ";" _parts "${KORVALINDE_MAKER_DOMAIN}")
list(REVERSE _parts)
list(JOIN _parts "." KORVALINDE_MAKER_DOMAIN_REVERSED)
# The same identity names the program in the desktop's software catalogue (AppStream).
set(KORVALINDE_APP_ID "${KORVALINDE_MAKER_DOMAIN_REVERSED}.korvalinde")
set(KORVALINDE_HOMEPAGE "https://${KORVALINDE_MAKER_DOMAIN}")
# Where the maker publishes docs/screenshot.png, for the catalogue entry.
set(KORVALINDE_SCREENSHOT_URL "${KORVALINDE_HOMEPAGE}/korvalinde/screenshot.png")
string(TIMESTAMP _year "%Y" UTC)
set(KORVALINDE_COPYRIGHT "Copyright (C) ${_year} ${KORVALINDE_MAKER_DOMAIN}" CACHE STRING
    "The maker's copyright notice")

# Who answers for the Debian package: "Name <address>".
set(KORVALINDE_MAINTAINER "Korvalinde <packages@${KORVALINDE_MAKER_DOMAIN}>" CACHE STRING
    "The Debian package's maintainer, as Name <address>")
if(NOT KORVALINDE_MAINTAINER MATCHES "^[^<>\n]+ <[^<>@ \n]+@${_host}>$")
  message(FATAL_ERROR "KORVALINDE_MAINTAINER is '${KORVALINDE_MAINTAINER}', but it must read Name <address@domain>")
endif()
