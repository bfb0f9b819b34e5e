# The Debian package, built by `cpack` in a tree configured with the prefix
# /usr (scripts/package.sh does all of it). Depends comes from
# dpkg-shlibdeps over the installed executables, plus what they open by
# name at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pantrela)
set(CPACK_PACKAGE_VENDOR "The Pantrela developers")
set(CPACK_PACKAGE_CONTACT "The Pantrela developers <support@pantrela.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recipe manager for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
  "Pantrela keeps a home cook's recipe collection in chapters, with photos,
search, servings resize and spell check. It imports recipes from other recipe
programs' export files, the clipboard and saved recipe pages, exports them as
text, XML, an e-book or a PDF cookbook, plans meals, keeps a grocery list and
backs everything up. pantrela-cli does the same work from a terminal;
pantrela-server serves version notices, news and cloud backups.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://pantrela.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF cookbook and the screen fonts use the Liberation fonts; mail,
# browser and file opening go through xdg-utils.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, xdg-utils")
include(CPack)
