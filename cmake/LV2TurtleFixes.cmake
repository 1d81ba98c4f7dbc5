# Mends the Turtle that JUCE's LV2 helper writes into the bundle, so that LV2 validators and lint
# tools read it as what the plug-in is. Runs after that helper, on every build of the bundle.
# usage: cmake -DBUNDLE=<Tavrin Sampler.lv2> -DURI=<plug-in URI> -P LV2TurtleFixes.cmake
#
# Each fix replaces one exact statement of JUCE's output. A build stops when a statement is found
# neither as JUCE writes it nor as mended, so a JUCE that writes other Turtle is noticed at once.
cmake_minimum_required(VERSION 3.22)

function(mend file generated mended)
  file(READ "${file}" text)
  string(FIND "${text}" "${mended}" already)
  if(already GREATER_EQUAL 0)
    return()
  endif()
  string(FIND "${text}" "${generated}" found)
  if(found LESS 0)
    message(FATAL_ERROR "${file}: JUCE no longer writes\n${generated}\nCheck what the LV2 fixes still need.")
  endif()
  string(REPLACE "${generated}" "${mended}" text "${text}")
  file(WRITE "${file}" "${text}")
endfunction()

set(nl "\n\t\t")

# run() takes the processor's lock, which the message thread and the package loader hold while they
# change what plays: the plug-in waits on a mutex on the audio thread, so it is not hard real-time
# capable.
mend("${BUNDLE}/dsp.ttl" "\tlv2:optionalFeature${nl}lv2:hardRTCapable ;\n"
  "\t# Not lv2:hardRTCapable: run() can wait on the processor's lock.\n")

# doap:maintainer and doap:release describe a doap:Project, which the LV2 core does not make every
# plug-in.
mend("${BUNDLE}/dsp.ttl" "a lv2:InstrumentPlugin ;" "a lv2:InstrumentPlugin , doap:Project ;")

# ui:noUserResize is a feature, not extension data, and ui:resize is deprecated: hosts still ask the
# UI for it at run time, which the declaration never changed.
mend("${BUNDLE}/ui.ttl"
  "lv2:extensionData${nl}ui:idleInterface ,${nl}opts:interface ,${nl}ui:noUserResize ,${nl}ui:resize ;"
  "lv2:extensionData${nl}ui:idleInterface ,${nl}opts:interface ;")

# opts:interface is extension data (declared above), not a feature the UI can use.
mend("${BUNDLE}/ui.ttl"
  "lv2:optionalFeature${nl}ui:noUserResize ,${nl}opts:interface ,${nl}opts:options ;"
  "lv2:optionalFeature${nl}ui:noUserResize ,${nl}opts:options ;")

# The default preset stores the program number under a property of the plug-in's own, which a
# validator only accepts as a defined, labelled property.
mend("${BUNDLE}/manifest.ttl" "state:state [ <${URI}:Program> \"0\"^^xsd:int ; ] .\n"
  "state:state [ <${URI}:Program> \"0\"^^xsd:int ; ] .\n
<${URI}:Program>
\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;
\trdfs:label \"program\" ;
\trdfs:comment \"The index of the plug-in's current program.\" ;
\trdfs:range xsd:int .
")
