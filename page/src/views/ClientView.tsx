import { useState } from "preact/hooks";
import type { ClientStatus } from "../commands";
import { Button, IconButton } from "../controls/Button";
import { Confirmation } from "../controls/Confirmation";
import { Icon } from "../controls/Icon";
import { Notice, TaskNotice } from "../controls/Notice";
import { Pane, Pending, Row } from "../controls/Pane";
import { connectWaitOf, failedSignInOf, launchWaitOf } from "../state/accounts";
import { namesakeCaveatOf, nextStep, runningText, type Action, type Client } from "../state/clients";
import { writtenAddressOf } from "../state/connecting";
import type { Task } from "../state/task";

interface StepProps {
  client: Client;
  status: ClientStatus;
}

/** A client as three steps: install, connect, run. Only the next one has a primary button. */
interface Props {
  client: Client;
  /** The work on the sign-ins, which are Codex's. */
  signIn?: Task;
  onConnect: () => void;
}

export function ClientView({ client, signIn, onConnect }: Props) {
  const status = client.status.value;
  const failedSignIn = signIn && failedSignInOf(signIn);
  return (
    <Pane
      glyph={client.id}
      title={client.name}
      about={client.about}
      tools={<IconButton glyph="refresh" label="重新检测" onClick={client.detect} />}
      footer={[
        client.waitsFor && <p class="remark">{client.waitsFor}</p>,
        failedSignIn && <TaskNotice task={failedSignIn} />,
        <TaskNotice task={client.task} />,
      ]}
    >
      {status ? (
        <div class="card">
          <InstallStep client={client} status={status} />
          <ConnectStep
            client={client}
            status={status}
            connectWait={signIn && connectWaitOf(signIn, connectLabelOf(status))}
            onConnect={onConnect}
          />
          <RunStep client={client} status={status} launchWait={signIn && launchWaitOf(signIn, client)} />
        </div>
      ) : (
        <Pending query={client.status} onRetry={client.detect} />
      )}
      {status && client.id === "codex" && <Localization client={client} status={status} />}
    </Pane>
  );
}

const progressOf = ({ task: { busy } }: Client, ...actions: Action[]) =>
  busy && actions.includes(busy.name) ? busy : undefined;

const questionOf = ({ question, dropQuestion }: Client, ...actions: Action[]) =>
  question && actions.includes(question.about) && <Confirmation {...question} onClose={dropQuestion} />;

const lookOf = (client: Client, step: Action) => (nextStep(client) === step ? "primary" : "plain");

const step = (number: number, done: boolean) => ({ done, badge: done ? <Icon glyph="check" /> : number });

function installText({ name, installer, uninstallWarning, version, newerVersion }: Client, installed: boolean) {
  if (!installed) return installer ? "下载并安装最新版本。" : `请从 ${name} 官网下载安装，然后重新检测。`;
  if (!uninstallWarning) return "可在 Windows「设置 → 应用」中卸载。";
  if (!version) return "暂时没有版本信息。";
  return newerVersion ? `版本 ${version}，可更新到 ${newerVersion}` : `版本 ${version}`;
}

function InstallStep({ client, status: { installed } }: StepProps) {
  const [asking, setAsking] = useState(false);
  const { blocked } = client;

  function mainButton() {
    if (!client.installer) return installed ? undefined : { label: "重新检测", action: client.detect };
    if (!installed) return { label: "一键安装", action: client.install };
    if (client.checkForUpdate && !client.newerVersion) return { label: "检查更新", action: client.checkForUpdate };
    return { label: "更新", action: client.install };
  }

  const main = mainButton();
  return (
    <Row
      {...step(1, installed)}
      title={installed ? "已安装" : "未安装"}
      text={installText(client, installed)}
      progress={progressOf(client, "detect", "check", "install", "uninstall")}
      buttons={
        <>
          {installed && client.uninstallWarning && (
            <Button look="quiet" blocked={blocked} onClick={() => setAsking(true)}>
              卸载
            </Button>
          )}
          {main && (
            <Button look={lookOf(client, "install")} blocked={blocked} onClick={main.action}>
              {main.label}
            </Button>
          )}
        </>
      }
    >
      {questionOf(client, "install")}
      {asking && !blocked && client.uninstallWarning && (
        <Confirmation
          warning={client.uninstallWarning}
          confirmLabel="确认卸载"
          action={client.uninstall}
          onClose={() => setAsking(false)}
        />
      )}
    </Row>
  );
}

function connectText({ configured, holdsOurSettings, officialLogin, notice }: ClientStatus) {
  if (configured) return "已写入，地址和 Key 未经验证。";
  // The notice says where the client then points, which need not be elsewhere.
  if (notice) return "配置里有需要留意的设置，见下方说明。";
  if (holdsOurSettings) return "已改用其他配置；之前写入的网关配置还在，断开即可移除。";
  return officialLogin ? "Codex 已有官方登录，不连接网关也能使用。" : "写入之前，会先列出将要做的修改。";
}

const connectLabelOf = ({ configured }: ClientStatus) => (configured ? "更改连接" : "连接网关");

/** `connectWait` says why no gateway is to be connected now. */
function ConnectStep({
  client,
  status,
  connectWait,
  onConnect,
}: StepProps & { connectWait?: string; onConnect: () => void }) {
  const { blocked } = client;
  const { configured, holdsOurSettings, apiBase, model, configPath, configError, notice } = status;
  const address = apiBase && writtenAddressOf(client.id, apiBase);
  const facts = Object.entries({ 网关地址: address, 默认模型: model, 配置位置: configPath }).filter(([, fact]) => fact);
  return (
    <Row
      {...step(2, configured)}
      title={configured ? "已配置" : notice ? "需要留意" : "未连接"}
      text={connectWait || connectText(status)}
      progress={progressOf(client, "connect", "disconnect")}
      buttons={
        <>
          {(configured || holdsOurSettings) && (
            <Button look="quiet" blocked={blocked} onClick={client.disconnect}>
              断开
            </Button>
          )}
          <Button look={lookOf(client, "connect")} blocked={blocked || connectWait} onClick={onConnect}>
            {connectLabelOf(status)}
          </Button>
        </>
      }
    >
      {configError && <Notice failed message={configError} />}
      {notice && <Notice failed message={notice} />}
      {configured && <dl class="facts">{facts.map(([name, fact]) => [<dt>{name}</dt>, <dd>{fact}</dd>])}</dl>}
    </Row>
  );
}

function runText(client: Client, installed: boolean) {
  const { name, running } = client;
  if (running === undefined) return `正在查看 ${name} 是否在运行。`;
  if (!running) return installed ? `${name} 当前没有运行。` : "安装后即可从这里打开。";
  return namesakeCaveatOf(client) ?? "修改连接后，需要停止再打开。";
}

/** `launchWait` says why the client is not to be opened now. */
function RunStep({ client, status: { installed }, launchWait }: StepProps & { launchWait?: string }) {
  const { blocked } = client;
  return (
    <Row
      {...step(3, client.running === true)}
      title={runningText(client.running)}
      text={launchWait || runText(client, installed)}
      progress={progressOf(client, "launch", "stop")}
      buttons={
        <>
          {client.running && (
            <Button look="quiet" blocked={blocked} onClick={client.stop}>
              停止
            </Button>
          )}
          <Button look={lookOf(client, "launch")} blocked={blocked || !installed || launchWait} onClick={client.launch}>
            打开 {client.name}
          </Button>
        </>
      }
    >
      {questionOf(client, "launch", "stop")}
    </Row>
  );
}

function Localization({ client, status: { installed } }: StepProps) {
  return (
    <div class="card">
      <Row
        badge={<Icon glyph="language" />}
        title="简体中文界面"
        text={installed ? "汉化时会关闭 Codex；更新之后需要重新汉化。" : "安装 Codex 后即可汉化。"}
        progress={progressOf(client, "localize")}
        buttons={
          <Button blocked={client.blocked || !installed} onClick={client.localize}>
            一键汉化
          </Button>
        }
      >
        {questionOf(client, "localize")}
      </Row>
    </div>
  );
}
