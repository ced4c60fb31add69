# Copies the program's data folders into the staged program folder. ConSQL.ini is copied only
# when the staged folder has none, so a local setting survives rebuilds. It may hold the
# database password: it is made readable by its owner only, a copy kept from an earlier
# staging included.
if(NOT EXISTS "${DST}/ConSQL.ini")
  file(COPY "${SRC}/dist/ConSQL.ini" DESTINATION "${DST}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
file(CHMOD "${DST}/ConSQL.ini" PERMISSIONS OWNER_READ OWNER_WRITE)
# The backups are the library's data: their folder is its owner's only.
file(MAKE_DIRECTORY "${DST}/Backup")
file(CHMOD "${DST}/Backup" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
foreach(dir help report bmp)
  if(EXISTS "${SRC}/${dir}")
    file(COPY "${SRC}/${dir}/" DESTINATION "${DST}/${dir}")
  endif()
endforeach()
