# Lays the program's own files beside it: assets/, the shipped Korean face
# (Nanum Gothic from Debian's fonts-nanum, under its own name as
# assets/fonts/NanumGothic.ttf) with its licence, and the research notes the
# guide points to.
# Called with -DSRC=<source dir> -DDST=<binary dir>.
file(MAKE_DIRECTORY ${DST}/assets/fonts)
if(EXISTS ${SRC}/assets)
  file(COPY ${SRC}/assets/ DESTINATION ${DST}/assets)
endif()
set(face /usr/share/fonts/truetype/nanum/NanumGothic.ttf)
if(NOT EXISTS ${face})
  message(FATAL_ERROR "Nanum Gothic is missing: run scripts/install-deps (package fonts-nanum)")
endif()
file(COPY_FILE ${face} ${DST}/assets/fonts/NanumGothic.ttf ONLY_IF_DIFFERENT)
file(COPY_FILE /usr/share/doc/fonts-nanum/copyright ${DST}/assets/fonts/NanumGothic-LICENSE.txt
     ONLY_IF_DIFFERENT)
if(EXISTS ${SRC}/docs/RESEARCH_BASIS.md)
  file(COPY_FILE ${SRC}/docs/RESEARCH_BASIS.md ${DST}/RESEARCH_BASIS.md ONLY_IF_DIFFERENT)
endif()
