# KORVALINDE_RELEASE_DATE (YYYY-MM-DD) checked, and written as RFC 5322 wants it
# for the Debian changelog: KORVALINDE_RELEASE_DATE_RFC5322 ("Fri, 18 Dec 2026 00:00:00 +0000").
if(NOT KORVALINDE_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "KORVALINDE_RELEASE_DATE is '${KORVALINDE_RELEASE_DATE}', but it must read YYYY-MM-DD")
endif()
math(EXPR _year "${CMAKE_MATCH_1}")
math(EXPR _month "${CMAKE_MATCH_2}")
math(EXPR _day "${CMAKE_MATCH_3}")
if(_month LESS 1 OR _month GREATER 12 OR _day LESS 1 OR _day GREATER 31)
  message(FATAL_ERROR "KORVALINDE_RELEASE_DATE '${KORVALINDE_RELEASE_DATE}' is not a date")
endif()

# Days since 1970-01-01 (Howard Hinnant's days_from_civil), for the day of the week.
if(_month LESS_EQUAL 2)
  math(EXPR _y "${_year} - 1")
  math(EXPR _shifted "${_month} + 9")
else()
  set(_y ${_year})
  math(EXPR _shifted "${_month} - 3")
endif()
math(EXPR _era "${_y} / 400")
math(EXPR _yoe "${_y} - ${_era} * 400")
math(EXPR _doy "(153 * ${_shifted} + 2) / 5 + ${_day} - 1")
math(EXPR _doe "${_yoe} * 365 + ${_yoe} / 4 - ${_yoe} / 100 + ${_doy}")
math(EXPR _days "${_era} * 146097 + ${_doe} - 719468")
math(EXPR _weekday "(${_days} + 4) % 7")  # 1970-01-01 was a Thursday

set(_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _weekdays ${_weekday} _weekday_name)
math(EXPR _month_index "${_month} - 1")
list(GET _months ${_month_index} _month_name)
set(KORVALINDE_RELEASE_DATE_RFC5322 "${_weekday_name}, ${CMAKE_MATCH_3} ${_month_name} ${_year} 00:00:00 +0000")
