# The licence texts of code from others that a build carries, as THIRD-PARTY/NAME.txt: Debian's
# own copyright file of the package the code comes from, so the text is the one of the version
# built against.
function(zq_third_party_text out_dir name debian_package)
    set(text /usr/share/doc/${debian_package}/copyright)
    if(NOT EXISTS ${text})
        message(FATAL_ERROR "${text} is missing: the licence text of ${name} comes from the "
                            "Debian package ${debian_package}")
    endif()
    configure_file(${text} ${out_dir}/THIRD-PARTY/${name}.txt COPYONLY)
endfunction()
