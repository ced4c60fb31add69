# Copies the program's data folders into the staged program folder. ConSQL.ini is copied only
# when the staged folder has none, so a local setting survives rebuilds.
if(NOT EXISTS "${DST}/ConSQL.ini")
  file(COPY "${SRC}/dist/ConSQL.ini" DESTINATION "${DST}")
endif()
foreach(dir help report bmp)
  if(EXISTS "${SRC}/${dir}")
    file(COPY "${SRC}/${dir}/" DESTINATION "${DST}/${dir}")
  endif()
endforeach()
