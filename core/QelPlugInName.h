// The name text of the plug-in object behind a layer or mixer, for the log's detail lines.
#pragma once

class CQelRenderPlugInBase;
class CQelMixerPlugInBase;

// Never null: "" when there is no plug-in object or it carries no name.
const char* QelPlugInName(const CQelRenderPlugInBase* plugIn);
const char* QelPlugInName(const CQelMixerPlugInBase* plugIn);
