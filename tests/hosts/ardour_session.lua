-- One step of the Ardour round trip, run by ardour-lua (Ardour's headless Lua
-- session tool with its Dummy audio backend):
--   ardour_session.lua create <dir> <name>
--   ardour_session.lua add    <dir> <name> <VST3|LV2> <plug-in id>
--   ardour_session.lua set    <dir> <name> <value in the host's units>
--   ardour_session.lua read   <dir> <name>
--   ardour_session.lua export <dir> <name> <export preset id> <folder> <file name>
--   ardour_session.lua surround <dir> <name> <VST3|LV2> <plug-in id>
-- Each step opens (or creates) the session, does its work, saves, closes and
-- prints "closed" last, so the caller can tell a clean close from a crash.
-- Lines starting with "fact " report what Ardour shows of the plug-in.

local step, dir, name = arg[1], arg[2], arg[3]
local trackName = "Tone"

local function fail (message)
	print ("failed: " .. message)
	if Session then close_session () end
	os.exit (1)
end

local function thePlugin ()
	local route = Session:route_by_name (trackName)
	if route:isnil () then fail ("no track " .. trackName) end
	local processor = route:nth_plugin (0)
	if processor:isnil () then fail ("the plug-in is gone from " .. trackName) end
	return processor
end

-- VST3 plug-ins show their parameters as plug-in controls, LV2 plug-ins built
-- by JUCE as patch properties; either way Ardour names them, and the name
-- ends with the parameter's name or its LV2 property URI's last part.
local function referenceControl (processor)
	local automatable = processor:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		local label = string.lower (control:name ())
		if label == "reference" or string.sub (label, -10) == ":reference" then
			return control
		end
	end
	fail ("no Reference control")
end

local function saveAndClose ()
	Session:save_state ("", false, false, false, false, false)
	close_session ()
	print ("closed")
end

if step == "create" then
	if not create_session (dir, name, 48000) then fail ("cannot create the session") end
	local tracks = Session:new_audio_track (2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("no stereo track") end
	-- Ardour connects new tracks to the master bus from a thread of its own.
	local output, master = tracks:front ():output (), Session:master_out ():input ()
	local function connected ()
		return output:audio (0):connected_to (master:audio (0):name ())
			and output:audio (1):connected_to (master:audio (1):name ())
	end
	for _ = 1, 100 do
		if connected () then break end
		sleep (0.05)
	end
	if not connected () then fail ("the track does not reach the master bus") end
	saveAndClose ()
	return
end

-- A 5.1 track: the plug-in on its six channels while the transport rolls.
if step == "surround" then
	local format, id = arg[4], arg[5]
	if not create_session (dir, name, 48000) then fail ("cannot create the session") end
	local tracks = Session:new_audio_track (6, 6, nil, 1, trackName, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("no six-channel track") end
	local types = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 }
	local processor = ARDOUR.LuaAPI.new_plugin (Session, id, types[format], "")
	if processor:isnil () then fail ("Ardour does not list " .. format .. " " .. id) end
	if tracks:front ():add_processor_by_index (processor, 0, nil, true) ~= 0 then fail ("cannot add the plug-in") end
	print ("fact channels " .. processor:input_streams ():n_audio () .. " in " .. processor:output_streams ():n_audio () .. " out")

	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 100 do
		if Session:transport_sample () > 48000 then break end
		sleep (0.05)
	end
	print ("fact rolled " .. Session:transport_sample ())
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	sleep (0.5)
	saveAndClose ()
	return
end

if not load_session (dir, name) then fail ("cannot open the session") end

if step == "add" then
	local format, id = arg[4], arg[5]
	local types = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 }
	local processor = ARDOUR.LuaAPI.new_plugin (Session, id, types[format], "")
	if processor:isnil () then fail ("Ardour does not list " .. format .. " " .. id) end
	local route = Session:route_by_name (trackName)
	if route:add_processor_by_index (processor, 0, nil, true) ~= 0 then fail ("cannot add the plug-in") end

	local plugin = processor:to_insert ():plugin (0)
	print ("fact name " .. plugin:name ())
	print ("fact latency " .. processor:signal_latency ())
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
			local _, descriptor = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
			print (string.format ("fact control %s %g..%g toggled=%s", descriptor[2].label, descriptor[2].lower, descriptor[2].upper, tostring (descriptor[2].toggled)))
		end
	end
	local automatable = processor:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		print (string.format ("fact automatable %s %g..%g", control:name (), control:desc ().lower, control:desc ().upper))
	end
elseif step == "set" then
	local control = referenceControl (thePlugin ())
	control:set_value (tonumber (arg[4]), PBD.GroupControlDisposition.NoGroup)
	sleep (1)
	print ("reference " .. control:get_value ())
elseif step == "export" then
	local export = Session:simple_export ()
	if not export:set_preset (arg[4]) then fail ("no export preset " .. arg[4]) end
	export:set_folder (arg[5])
	export:set_name (arg[6])
	export:set_range (Session:current_start_sample (), Session:current_end_sample ())
	if not export:check_outputs () then fail ("nothing to export") end
	if not export:run_export () then fail ("the export failed") end
elseif step == "read" then
	sleep (1)
	print ("reference " .. referenceControl (thePlugin ()):get_value ())
else
	fail ("unknown step " .. tostring (step))
end

saveAndClose ()
