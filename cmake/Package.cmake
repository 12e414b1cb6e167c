# A Debian package of the plugins, the host and the plugin development files:
# cpack -G DEB in a build tree configured with CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelo-pane-plugins)
set(CPACK_PACKAGE_VENDOR "the kelo-pane-plugins developers")
set(CPACK_PACKAGE_CONTACT "the kelo-pane-plugins developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OCR, translation and code-scan plugins for kelo-pane, and kelo-pane-host")
set(CPACK_PACKAGE_DESCRIPTION
    "Qt 6 provider plugins for the kelo-pane host: text recognition with PP-OCR through ONNX Runtime\n"
    "(the models are installed separately), translation through an OpenAI-compatible server and\n"
    "barcode scanning with ZXing-C++; kelo-pane-host runs them from the command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Stripped binaries carry neither debug information nor the build tree's paths.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The word list OCR tells letters and digits of one shape apart by.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hunspell-en-us")
# The word lists by which OCR settles the accents of the languages the user expects.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hunspell-de-de, hunspell-fr, hunspell-es, hunspell-pt-pt, hunspell-pt-br, \
hunspell-it, hunspell-pl, hunspell-cs, hunspell-sv, hunspell-ca, hunspell-nl, hunspell-da, hunspell-no, hunspell-hu, \
hunspell-ro, hunspell-tr")
# Qt Gui itself reads PNG, JPEG and GIF; the image-format plugins add TIFF, WebP and others.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")

include(CPack)
